// The page's figures in headless Chromium, served from 127.0.0.1 as any static server would:
// program frames per second held over a few seconds, the bytes the page transfers, and the time
// from the start of navigation to the first visible frame. Prints them; asserts nothing.
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { openBrowser } from '../tests/browser.js';
import { serve } from '../tests/static-server.js';
import { siteDir } from '../tests/support.js';

const SECONDS = Number(process.argv[2] ?? 5);

const server = await serve(siteDir());
const browser = await openBrowser();
try {
  const { page } = browser;
  await page.goto(server.url);
  await page.waitForFunction(() => window.endscreen.framesShown >= 2, null, { timeout: 30000 });
  const firstFrameMs = await page.evaluate(() => window.endscreen.firstFrameMs);
  const transferred = server.bytesSent();

  // Program frames and animation frames over the same stretch of time.
  const measured = await page.evaluate((seconds) => new Promise((resolve) => {
    let animationFrames = 0;
    let longest = 0;
    let last = null;
    const start = performance.now();
    const firstFrame = window.endscreen.framesShown;
    const tick = (now) => {
      ++animationFrames;
      if (last !== null) longest = Math.max(longest, now - last);
      last = now;
      if (now - start < seconds * 1000) {
        requestAnimationFrame(tick);
        return;
      }
      const elapsed = (performance.now() - start) / 1000;
      resolve({
        programFps: (window.endscreen.framesShown - firstFrame) / elapsed,
        animationFps: animationFrames / elapsed,
        longestGapMs: longest,
      });
    };
    requestAnimationFrame(tick);
  }), SECONDS);

  console.log(`program frames per second: ${measured.programFps.toFixed(1)} over ${SECONDS} s`);
  console.log(`animation frames per second: ${measured.animationFps.toFixed(1)}, longest gap ${measured.longestGapMs.toFixed(1)} ms`);
  const gzipped = readdirSync(siteDir())
    .reduce((sum, name) => sum + gzipSync(readFileSync(join(siteDir(), name)), { level: 9 }).length, 0);
  console.log(`page transfer: ${transferred} bytes as served, ${gzipped} bytes if the server gzips`);
  console.log(`load to first visible frame: ${firstFrameMs.toFixed(0)} ms`);
} finally {
  await browser.close();
  await server.close();
}
