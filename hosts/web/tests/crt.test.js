// The page's monitor look in Chromium at two display pixels per CSS pixel: off, the first frame
// (held still under reduced motion) is the plain picture; on, it is the shared unit's picture for
// the same frame at the same size, as the capture tool draws it with --crt; the choice is
// remembered across visits, and the button sits beside "fullscreen".
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { openBrowser } from './browser.js';
import { serve } from './static-server.js';
import { siteDir } from './support.js';

const capture = process.env.ENDSCREEN_CAPTURE;

let server;
before(async () => { server = await serve(siteDir()); });
after(async () => { await server?.close(); });

// Frame 1 as the capture tool draws it at 1280x960 (scale 4, 4:3), with or without the look.
function captured(options) {
  const dir = mkdtempSync(join(tmpdir(), 'endscreen-web-crt-'));
  try {
    execFileSync(capture, ['--quiet', '--scale', '4', '--aspect', '--png-frames', dir, '--frames', '1', ...options],
      { stdio: ['ignore', 'pipe', 'pipe'] });
    return readFileSync(join(dir, 'frame-00001.png'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// A PNG's RGBA pixels, decoded by the browser in a page of its own.
async function decode(context, png) {
  const page = await context.newPage();
  try {
    const result = await page.evaluate(async (base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      const data = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
      let text = '';
      for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
      return { width: bitmap.width, height: bitmap.height, pixels: btoa(text) };
    }, png.toString('base64'));
    return { ...result, pixels: Buffer.from(result.pixels, 'base64') };
  } finally {
    await page.close();
  }
}

// How far two pictures are apart: pixels with any channel off, and the largest channel difference.
function difference(actual, expected) {
  assert.deepEqual([actual.width, actual.height], [expected.width, expected.height]);
  let pixels = 0;
  let most = 0;
  for (let i = 0; i < expected.pixels.length; i += 4) {
    let off = 0;
    for (let c = 0; c < 3; ++c) off = Math.max(off, Math.abs(actual.pixels[i + c] - expected.pixels[i + c]));
    if (off > 0) ++pixels;
    most = Math.max(most, off);
  }
  return { pixels, most };
}

describe('the monitor look at a device pixel ratio of 2', { skip: !capture && 'the capture tool is not built' }, () => {
  let browser;
  before(async () => {
    browser = await openBrowser({ viewport: { width: 800, height: 600 }, deviceScaleFactor: 2, reducedMotion: 'reduce' });
  });
  after(async () => { await browser?.close(); });

  // The page with its first frame held still and the canvas 640x480 CSS pixels, 1280x960 display
  // pixels: the viewport's height is set to leave the bar under it its own height, and the stage
  // its padding.
  async function firstFrameShown(page) {
    await page.waitForFunction(() => window.endscreen.presented[0] === 1, null, { timeout: 30000 });
    // The stage keeps room around the picture for its focus ring.
    const room = await page.evaluate(() => {
      const style = getComputedStyle(document.getElementById('stage'));
      return Math.ceil(document.getElementById('bar').getBoundingClientRect().height)
        + parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
    });
    await page.setViewportSize({ width: 800, height: 480 + room });
    await page.waitForFunction(() => {
      const box = document.getElementById('screen').getBoundingClientRect();
      return box.width === 640 && box.height === 480;
    }, null, { timeout: 10000 });
    return page.locator('#screen').boundingBox();
  }

  // What the display shows where the canvas is, in display pixels, once the layer is in the
  // state asked for.
  async function shown(page, box, on) {
    await page.waitForFunction((wanted) => {
      const layer = document.getElementById('crt-layer');
      return (getComputedStyle(layer).display !== 'none') === wanted && (!wanted || layer.height === 960);
    }, on, { timeout: 10000 });
    const png = await page.screenshot({ clip: box, scale: 'device', animations: 'disabled' });
    return decode(page.context(), png);
  }

  test('off it is the plain picture; on, the unit\'s; and the choice is remembered', async (t) => {
    const { page } = browser;
    await page.goto(server.url);
    await page.evaluate(() => localStorage.removeItem('endscreen-crt'));
    await page.reload();
    let box = await firstFrameShown(page);
    const button = page.locator('#crt');
    assert.equal(await button.getAttribute('aria-pressed'), 'false', 'off unless asked for');
    assert.equal(await page.evaluate(() => document.getElementById('crt').previousElementSibling.id), 'fullscreen');

    const context = page.context();
    const plain = await decode(context, captured([]));
    const unit = await decode(context, captured(['--crt']));
    const off = difference(await shown(page, box, false), plain);
    assert.equal(off.pixels, 0, `off: ${off.pixels} pixels differ from the plain picture (by up to ${off.most})`);

    await button.click();
    assert.equal(await button.getAttribute('aria-pressed'), 'true');
    // The browser blends the layer in its own arithmetic: a channel may be one off the unit's.
    const on = difference(await shown(page, box, true), unit);
    t.diagnostic(`on: ${on.pixels} pixels differ from the unit's, by up to ${on.most}`);
    assert.ok(on.most <= 1, `on: channels differ from the unit's picture by up to ${on.most} (${on.pixels} pixels)`);

    // Remembered: after a reload the look is on again, still with reduced motion.
    await page.reload();
    box = await firstFrameShown(page);
    assert.equal(await page.locator('#crt').getAttribute('aria-pressed'), 'true', 'remembered across visits');
    const again = difference(await shown(page, box, true), unit);
    assert.ok(again.most <= 1, `after a reload: up to ${again.most} off the unit's picture`);

    await page.locator('#crt').click();
    assert.equal(await page.evaluate(() => localStorage.getItem('endscreen-crt')), 'off');
  });
});
