// The page in Chromium from a plain static server: the canvas shows the program's frames in their
// colours, from the first complete one; keys (typed before the start too) and taps end the loop;
// the credits stay on the text screen as the headless host has them, also as text; the end is told
// under the picture; and nothing goes to the console as an error.
import assert from 'node:assert/strict';
import { pathToFileURL } from 'node:url';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { Machine } from '../page/machine.js';
import { DAC_TO_8BIT, TEXT_HEIGHT, TEXT_WIDTH } from '../page/screen.js';
import { openBrowser, readCanvas } from './browser.js';
import { serve } from './static-server.js';
import { headlessRun, pictureColours, siteDir, wasmBytes } from './support.js';
import { moduleGlyphs, referenceText, reportCells, reportCursor } from './text-reference.js';

let server;
before(async () => { server = await serve(siteDir()); });
after(async () => { await server?.close(); });

// A browser for one group of tests, collecting whatever the page reports as an error.
async function pageIn(options) {
  const browser = await openBrowser(options);
  const problems = [];
  browser.page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  browser.page.on('pageerror', (error) => problems.push(`page: ${error.message}`));
  browser.page.on('requestfailed', (request) => problems.push(`request: ${request.url()}`));
  return { ...browser, problems };
}

// A frame of palette indices as the canvas should show it: RGBA through round(v * 255 / 63).
function expectedPixels(indices, colours) {
  const out = Buffer.alloc(indices.length * 4);
  for (let i = 0; i < indices.length; ++i) {
    const c = indices[i] * 3;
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

// How the canvas is shown: its size in display pixels and whether its pixels stay sharp.
const textLook = (page) => page.locator('#screen').evaluate((canvas) => {
  const box = canvas.getBoundingClientRect();
  return {
    width: Math.round(box.width * devicePixelRatio),
    height: Math.round(box.height * devicePixelRatio),
    sharp: getComputedStyle(canvas).imageRendering === 'pixelated',
  };
});

const ended = (page) => page.waitForFunction(() => window.endscreen.ended, null, { timeout: 30000 });
const statusLine = (page) => page.locator('#status').textContent();

// The canvas box is 4:3, and the bar with the hint lies below it, not over it.
async function checkLayout(page, viewport) {
  const box = await page.locator('#screen').boundingBox();
  assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `canvas ${box.width}x${box.height} in ${viewport}`);
  assert.ok(box.width <= viewport.width + 0.5 && box.y + box.height <= viewport.height + 0.5, `inside ${viewport}`);
  const bar = await page.locator('#bar').boundingBox();
  assert.ok(bar.y >= box.y + box.height - 0.5, 'the bar is under the picture');
}

describe('a desktop window of 1920x1080', () => {
  const viewport = { width: 1920, height: 1080 };
  let browser;
  before(async () => { browser = await pageIn({ viewport, permissions: ['clipboard-read', 'clipboard-write'] }); });
  after(async () => { await browser?.close(); });

  test('the page plays the picture from its first frame, ends on a key and keeps the credits', async () => {
    const { page } = browser;
    // Until a key is pressed every frame is the same whenever the key comes later.
    const expected = headlessRun(['--key', '500:1C0D']);
    const colours = pictureColours();

    await page.goto(server.url);
    await page.waitForFunction(() => window.endscreen.framesShown >= 20, null, { timeout: 30000 });
    assert.equal(await page.title(), 'endscreen: the end screen');
    assert.equal(await page.isVisible('#again'), false, 'no play-again button while the program runs');
    assert.equal(await page.locator('#hint').textContent(), 'press any key or tap');
    assert.equal(await page.isVisible('#hint'), true);
    // The first complete frame was on the canvas at its own tick.
    assert.equal((await page.evaluate(() => window.endscreen.presented))[0], 1, 'frame 1 presented first');
    assert.match(await page.locator('#icon').getAttribute('href'), /^data:image\/png;base64,/, 'an icon of the picture');

    for (let sample = 0; sample < 3; ++sample) {
      const shown = await readCanvas(page);
      assert.deepEqual([shown.width, shown.height], [320, 200]);
      assert.ok(shown.frame >= 2 && shown.frame < 500, `frame ${shown.frame}`);
      const wanted = expectedPixels(expected.frames[shown.frame - 1], colours);
      assert.equal(differingPixels(shown.pixels, wanted), 0, `canvas against frame ${shown.frame}`);
    }
    await checkLayout(page, viewport);

    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.endscreen.ended && window.endscreen.textScreen, null, { timeout: 30000 });
    assert.equal(await page.evaluate(() => window.endscreen.exitStatus), 0);
    assert.equal(await statusLine(page), 'The end: the credits (exit status 0).');
    assert.equal(await page.isVisible('#again'), true);
    assert.equal(await page.isVisible('#hint'), false, 'the hint goes with the program');

    // The credits canvas against the headless host's text screen, drawn apart from the module's
    // raster; the cursor may be in either phase.
    const credits = await readCanvas(page);
    assert.deepEqual([credits.width, credits.height], [TEXT_WIDTH, TEXT_HEIGHT]);
    const machine = await Machine.start(wasmBytes());
    const glyphs = moduleGlyphs(machine.exports);
    const textColours = Buffer.concat([Buffer.from(machine.textColours), Buffer.alloc(768 - 48)]);
    const cells = reportCells(expected.report);
    assert.ok(cells.includes(0xc4) && cells.includes(0xcd), 'the banner\'s box lines are in the report');
    const matches = [true, false].some((on) => {
      const indices = referenceText(cells, glyphs, { ...reportCursor(expected.report), on }, true);
      return differingPixels(credits.pixels, expectedPixels(indices, textColours)) === 0;
    });
    assert.ok(matches, 'the canvas shows the headless host\'s credits');

    // The same lines as text in the page, the addresses as links.
    const lines = await page.evaluate(() => window.endscreen.creditLines);
    const reportLines = expected.report.split('\n').slice(0, 25).map((line) => line.trimEnd());
    assert.deepEqual(lines, reportLines.slice(0, lines.length));
    assert.equal(lines.length, 8, 'the ninth line is empty');
    const links = await page.locator('#credits a').evaluateAll((as) => as.map((a) => a.getAttribute('href')));
    assert.equal(links.length, 3);
    assert.ok(links.every((href) => /^(http|ftp):\/\//.test(href)), links.join(' '));
    await page.click('#copy');
    await page.waitForFunction(() => document.getElementById('status').textContent.includes('copied'));
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), lines.join('\n'));

    // Idle: as the cursor blinks only its cell is drawn again.
    const drawn = await page.evaluate(() => ({ ...window.endscreen.textDrawn }));
    await page.waitForTimeout(600);
    const later = await page.evaluate(() => ({ ...window.endscreen.textDrawn }));
    assert.equal(later.whole, drawn.whole, 'no whole redraw while idle');
    assert.ok(later.cells - drawn.cells >= 3, `${later.cells - drawn.cells} cell redraws in 0.6 s`);
    assert.equal((await readCanvas(page)).width, TEXT_WIDTH);

    // The credits at other window sizes: a whole number of display pixels per pixel, sharp,
    // where that fills the box; smooth where it does not, never shrunk with sharp pixels.
    for (const [width, height, sharp] of [[880, 760, true], [1100, 800, false], [500, 400, false], [1920, 1080, false]]) {
      await page.setViewportSize({ width, height });
      // The page fits the canvas when it sees the new size, before the next frame is painted.
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      const look = await textLook(page);
      assert.equal(look.sharp, sharp, `${width}x${height}: ${JSON.stringify(look)}`);
      if (sharp) assert.equal(look.width, TEXT_WIDTH, `${width}x${height}`);
      assert.ok(Math.abs(look.width / look.height - 4 / 3) < 0.01, `${width}x${height}: 4:3`);
    }
    assert.deepEqual(browser.problems, []);
  });

  test('play again starts a fresh run; Ctrl+Pause breaks it and the status says so', async () => {
    const { page } = browser;
    await page.click('#again');
    await page.waitForFunction(() => window.endscreen.framesShown >= 5 && !window.endscreen.ended, null, { timeout: 30000 });
    assert.equal(await page.isVisible('#again'), false);
    assert.equal(await statusLine(page), '');
    assert.equal((await readCanvas(page)).width, 320);

    await page.keyboard.press('Control+Pause');
    await ended(page);
    assert.equal(await page.evaluate(() => window.endscreen.exitStatus), 255);
    assert.equal(await statusLine(page), 'Stopped with Ctrl-Break (exit status 255).');
    assert.equal(await page.isVisible('#again'), true);
    assert.deepEqual(browser.problems, []);
  });

  test('keys typed before the program runs end it after two frames', async () => {
    const { page } = browser;
    // The module is held back until a key has been typed on the loaded page.
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    await page.route('**/endscreen.wasm', async (route) => {
      await held;
      await route.continue();
    });
    await page.goto(server.url, { waitUntil: 'domcontentloaded' });
    await page.waitForFunction(() => window.endscreen !== undefined);
    await page.keyboard.press('Space');
    assert.equal(await page.evaluate(() => window.endscreen.framesShown), 0, 'nothing ran yet');
    release();
    await ended(page);
    await page.unroute('**/endscreen.wasm');
    assert.equal(await page.evaluate(() => window.endscreen.exitStatus), 0);
    assert.equal(await page.evaluate(() => window.endscreen.framesWritten), 2 + 20);
    assert.deepEqual(browser.problems, []);
  });

  test('out of memory: the report and status 203 under the picture', async () => {
    const { page } = browser;
    // A machine with room for the picture only: the module's heap cut to one block.
    await page.addInitScript(() => {
      const instantiate = WebAssembly.instantiate;
      WebAssembly.instantiate = async (...args) => {
        const instance = await instantiate(...args);
        instance.exports.endscreen_limit_heap(1);
        return instance;
      };
    });
    await page.goto(server.url);
    await ended(page);
    assert.equal(await page.evaluate(() => window.endscreen.exitStatus), 203);
    assert.match(await statusLine(page), /^Out of memory: Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\. \(exit status 203\)\.$/);
    assert.equal(await page.isVisible('#again'), true);
    assert.deepEqual(browser.problems, []);
  });
});

describe('a phone of 375x667 with a touch screen', () => {
  const viewport = { width: 375, height: 667 };
  let browser;
  before(async () => { browser = await pageIn({ viewport, hasTouch: true, isMobile: true, deviceScaleFactor: 2 }); });
  after(async () => { await browser?.close(); });

  test('a tap on the picture ends the wobble; the credits stay whole at the phone\'s width', async () => {
    const { page } = browser;
    await page.goto(server.url);
    await page.waitForFunction(() => window.endscreen.framesShown >= 10, null, { timeout: 30000 });
    await checkLayout(page, viewport);
    await page.tap('#screen');
    await ended(page);
    assert.equal(await page.evaluate(() => window.endscreen.exitStatus), 0);
    // At 375 CSS pixels and twice as many display pixels the text screen is drawn one display
    // pixel per pixel, sharp.
    const look = await textLook(page);
    assert.deepEqual([look.sharp, look.width], [true, TEXT_WIDTH], JSON.stringify(look));
    await checkLayout(page, viewport);
    assert.deepEqual(browser.problems, []);
  });
});

describe('a window that prefers reduced motion', () => {
  let browser;
  before(async () => { browser = await pageIn({ reducedMotion: 'reduce' }); });
  after(async () => { await browser?.close(); });

  test('the first frame stands still until play, a key or a tap, then the run goes on', async () => {
    const { page } = browser;
    const expected = headlessRun(['--key', '500:1C0D']);
    const starts = {
      play: () => page.click('#play'),
      key: () => page.keyboard.press('KeyA'),
      tap: () => page.click('#screen'),
    };
    for (const [how, start] of Object.entries(starts)) {
      await page.goto(server.url);
      await page.waitForSelector('#play', { state: 'visible' });
      await page.waitForTimeout(300);
      const still = await readCanvas(page);
      assert.equal(still.frame, 1, `${how}: the first frame, held`);
      assert.equal(differingPixels(still.pixels, expectedPixels(expected.frames[0], pictureColours())), 0, how);
      await start();
      await page.waitForFunction(() => window.endscreen.framesShown >= 10, null, { timeout: 30000 });
      assert.equal(await page.isVisible('#play'), false, how);
      assert.equal(await page.evaluate(() => window.endscreen.ended), false, `${how} only starts the run`);
    }
    await page.keyboard.press('Escape');
    await ended(page);
    assert.equal(await page.evaluate(() => window.endscreen.exitStatus), 0);
    assert.deepEqual(browser.problems, []);
  });
});

test('opened as a file the page says to serve the folder', async () => {
  const browser = await openBrowser();
  try {
    await browser.page.goto(pathToFileURL(join(siteDir(), 'index.html')).href);
    const message = browser.page.locator('#message');
    assert.equal(await message.isVisible(), true);
    assert.match(await message.textContent(), /python3 -m http\.server 8000/);
  } finally {
    await browser.close();
  }
});
