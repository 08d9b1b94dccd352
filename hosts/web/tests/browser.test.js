// The page in Chromium from a plain static server: the canvas shows the program's frames in their
// colours, a key ends the loop, the credits stay on the text screen, and nothing goes to the
// console as an error.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { Machine } from '../page/machine.js';
import { DAC_TO_8BIT, TEXT_HEIGHT, TEXT_WIDTH, drawText } from '../page/screen.js';
import { openBrowser, readCanvas } from './browser.js';
import { serve } from './static-server.js';
import { headlessRun, pictureColours, siteDir, wasmBytes } from './support.js';

let server;
let browser;
const problems = [];

before(async () => {
  server = await serve(siteDir());
  browser = await openBrowser();
  browser.page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  browser.page.on('pageerror', (error) => problems.push(`page: ${error.message}`));
  browser.page.on('requestfailed', (request) => problems.push(`request: ${request.url()}`));
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// A frame of palette indices as the canvas should show it: RGBA through round(v * 255 / 63).
function expectedPixels(frame, colours) {
  const out = Buffer.alloc(frame.length * 4);
  for (let i = 0; i < frame.length; ++i) {
    const c = frame[i] * 3;
    out[i * 4] = DAC_TO_8BIT[colours[c]];
    out[i * 4 + 1] = DAC_TO_8BIT[colours[c + 1]];
    out[i * 4 + 2] = DAC_TO_8BIT[colours[c + 2]];
    out[i * 4 + 3] = 255;
  }
  return out;
}

function differingPixels(actual, expected) {
  let count = 0;
  for (let i = 0; i < expected.length; i += 4) if (actual.compare(expected, i, i + 4, i, i + 4) !== 0) ++count;
  return count;
}

test('the page plays the picture, ends on a key and keeps the credits on screen', async () => {
  const { page } = browser;
  // Until a key is pressed every frame is the same whenever the key comes later.
  const expected = headlessRun(['--key', '500:1C0D']);
  const colours = pictureColours();

  await page.goto(server.url);
  await page.waitForFunction(() => window.endscreen.framesShown >= 20, null, { timeout: 30000 });
  assert.equal(await page.isVisible('#again'), false, 'no play-again button while the program runs');

  for (let sample = 0; sample < 3; ++sample) {
    const shown = await readCanvas(page);
    assert.deepEqual([shown.width, shown.height], [320, 200]);
    assert.ok(shown.frame >= 2 && shown.frame < 500, `frame ${shown.frame}`);
    const wanted = expectedPixels(expected.frames[shown.frame - 1], colours);
    assert.equal(differingPixels(shown.pixels, wanted), 0, `canvas against frame ${shown.frame}`);
  }

  // The canvas is 4:3 on the page, with black bars around it.
  const box = await page.locator('#screen').boundingBox();
  assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `canvas ${box.width}x${box.height}`);

  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.endscreen.ended && window.endscreen.textScreen, null, { timeout: 30000 });
  assert.equal(await page.evaluate(() => window.endscreen.exitStatus), 0);
  assert.equal(await page.isVisible('#again'), true);

  // The credits as the module writes them, drawn with its glyphs; the cursor may be either way.
  const machine = await Machine.start(wasmBytes());
  machine.keystroke(0x1c0d);
  while (machine.step() !== 'ended');
  const credits = await readCanvas(page);
  assert.deepEqual([credits.width, credits.height], [TEXT_WIDTH, TEXT_HEIGHT]);
  const matches = [true, false].some((on) => {
    const words = new Uint32Array(TEXT_WIDTH * TEXT_HEIGHT);
    drawText(machine.textCells, machine.glyphs, machine.ninthColumn, { ...machine.cursor, on }, true, words);
    return differingPixels(credits.pixels, Buffer.from(words.buffer)) === 0;
  });
  assert.ok(matches, 'the canvas shows the credits');

  // Later, the credits are still there.
  await page.waitForTimeout(300);
  assert.equal((await readCanvas(page)).width, TEXT_WIDTH);
  assert.deepEqual(problems, []);
});

test('play again starts a fresh run; Ctrl+Pause breaks it', async () => {
  const { page } = browser;
  await page.click('#again');
  await page.waitForFunction(() => window.endscreen.framesShown >= 5 && !window.endscreen.ended, null, { timeout: 30000 });
  assert.equal(await page.isVisible('#again'), false);
  assert.equal((await readCanvas(page)).width, 320);

  await page.keyboard.press('Control+Pause');
  await page.waitForFunction(() => window.endscreen.ended, null, { timeout: 30000 });
  assert.equal(await page.evaluate(() => window.endscreen.exitStatus), 255);
  assert.deepEqual(problems, []);
});
