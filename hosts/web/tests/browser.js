// Chromium from the system, driven by playwright-core, with a fresh profile each time.
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { required } from './support.js';

export const CHROMIUM_FLAGS = [
  '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
];

function playwright() {
  const modules = process.env.ENDSCREEN_NODE_MODULES;
  const require = createRequire(modules ? join(modules, 'package.json') : import.meta.url);
  return require('playwright-core');
}

// A browser context with one page (options such as viewport, hasTouch, reducedMotion go to the
// context); close() ends the browser and removes its profile.
export async function openBrowser(options = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'endscreen-chromium-'));
  const context = await playwright().chromium.launchPersistentContext(profile, {
    executablePath: required('CHROMIUM'),
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport: { width: 960, height: 720 },
    ...options,
  });
  const page = context.pages()[0] ?? await context.newPage();
  return {
    page,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// The canvas's pixels, its size and the program frame it shows, read at one moment.
export async function readCanvas(page) {
  const result = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, frame: window.endscreen.framesShown, pixels: btoa(text) };
  });
  return { ...result, pixels: Buffer.from(result.pixels, 'base64') };
}
