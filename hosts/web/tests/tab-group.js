// One tab of an engine for a group of checks: opened before the group's first check, closed after
// its last; a check that fails says what the page logged, since WebDriver does not show it.
import { after, before, test } from 'node:test';

import { openTab } from './engines.js';

export function tabGroup(engine, options) {
  const holder = { tab: null };
  before(async () => { holder.tab = await openTab(engine, options); });
  after(async () => { await holder.tab?.close(); });
  holder.check = (name, body) => test(name, async () => {
    try {
      await body(holder.tab);
    } catch (error) {
      const lines = await holder.tab?.log().catch((e) => [`(not readable: ${e.message})`]) ?? [];
      throw new Error(`${error.message}\n--- what the page logged in ${engine} ---\n${lines.join('\n') || '(nothing)'}`,
        { cause: error });
    }
  });
  return holder;
}
