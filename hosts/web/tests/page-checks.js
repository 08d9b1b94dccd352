// What the page's checks in a browser engine share: polls with deadlines, reading the canvas and
// comparing it with the headless host's frames, the page's layout, focus stops, axe-core, the
// credits as text, and a recorder of what became of each key. Each takes a tab of engines.js.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';

import { Machine } from '../page/machine.js';
import { pageModule, required, wasmBytes } from './support.js';
import { moduleGlyphs, referenceText, reportCells, reportCursor } from './text-reference.js';

const { DAC_TO_8BIT, TEXT_HEIGHT, TEXT_WIDTH } = await pageModule('screen.js');

// Polls probe (an async function of the test) until it gives something truthy, and returns
// that; an error counts as not yet (a page between two documents, say; or a probe that says what
// it saw). Past the deadline it fails with the last thing seen.
export async function until(what, probe, timeout = 30000) {
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
      last = JSON.stringify(value);
    } catch (error) {
      last = error.message;
    }
    if (Date.now() > deadline) throw new Error(`waited ${timeout / 1000} s for ${what}; last: ${last}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Polls fn in the page until it returns something truthy, and returns that.
export const waitFor = (tab, what, fn, arg, timeout) => until(what, () => tab.evaluate(fn, arg), timeout);

export const status = (tab) => tab.evaluate(() => ({ ...window.endscreen }));
export const visible = (tab, selector) => tab.evaluate((s) => {
  const element = document.querySelector(s);
  return element !== null && element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden';
}, selector);
export const text = (tab, selector) => tab.evaluate((s) => document.querySelector(s).textContent, selector);
export const ended = (tab) => waitFor(tab, 'the end of the run', () => window.endscreen?.ended);
export const framesShown = (tab, count) => waitFor(tab, `${count} frames shown`, (n) => window.endscreen?.framesShown >= n, count);
// Animation frames in the page: time in which it could have drawn, however slow the machine.
export const animationFrames = (tab, count) => tab.evaluate((n) => new Promise((resolve) => {
  const next = (left) => (left === 0 ? resolve(true) : requestAnimationFrame(() => next(left - 1)));
  next(n);
}), count);

// The canvas's pixels, its size and the program frame it shows, read at one moment.
export async function readCanvas(tab) {
  const result = await tab.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let chars = '';
    for (let i = 0; i < data.length; i += 0x8000) chars += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, frame: window.endscreen.framesShown, pixels: btoa(chars) };
  });
  return { ...result, pixels: Buffer.from(result.pixels, 'base64') };
}

// A frame of palette indices as the canvas should show it: RGBA through round(v * 255 / 63).
export function expectedPixels(indices, colours) {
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

export function differingPixels(actual, expected) {
  let count = 0;
  for (let i = 0; i < expected.length; i += 4) if (actual.compare(expected, i, i + 4, i, i + 4) !== 0) ++count;
  return count;
}

// How the canvas is shown in a viewport of the given size, once the page has it: its size in
// display pixels and whether its pixels stay sharp.
export const textLook = (tab, width, height) => waitFor(tab, `a viewport of ${width}x${height}`, (size) => {
  if (innerWidth !== size.width || innerHeight !== size.height) return false;
  const canvas = document.getElementById('screen');
  const box = canvas.getBoundingClientRect();
  return {
    width: Math.round(box.width * devicePixelRatio),
    height: Math.round(box.height * devicePixelRatio),
    sharp: getComputedStyle(canvas).imageRendering === 'pixelated',
  };
}, { width, height });

// The canvas box is 4:3, and the bar with the hint lies below it, not over it.
export async function checkLayout(tab, viewport) {
  const { box, bar } = await tab.evaluate(() => ({
    box: document.getElementById('screen').getBoundingClientRect().toJSON(),
    bar: document.getElementById('bar').getBoundingClientRect().toJSON(),
  }));
  const where = `${viewport.width}x${viewport.height}`;
  assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `canvas ${box.width}x${box.height} in ${where}`);
  assert.ok(box.width <= viewport.width + 0.5 && box.y + box.height <= viewport.height + 0.5, `inside ${where}`);
  assert.ok(bar.y >= box.y + box.height - 0.5, 'the bar is under the picture');
}

// The credits on the text screen against the headless host's cells, drawn by the test's own
// drawing; the cursor may be in either phase.
export async function checkCreditsCanvas(tab, report) {
  const credits = await readCanvas(tab);
  assert.deepEqual([credits.width, credits.height], [TEXT_WIDTH, TEXT_HEIGHT]);
  const machine = await Machine.start(wasmBytes());
  const glyphs = moduleGlyphs(machine.exports);
  const textColours = Buffer.concat([Buffer.from(machine.textColours), Buffer.alloc(768 - 48)]);
  const cells = reportCells(report);
  assert.ok(cells.includes(0xc4) && cells.includes(0xcd), 'the banner\'s box lines are in the report');
  const matches = [true, false].some((on) => {
    const indices = referenceText(cells, glyphs, { ...reportCursor(report), on }, true);
    return differingPixels(credits.pixels, expectedPixels(indices, textColours)) === 0;
  });
  assert.ok(matches, 'the canvas shows the headless host\'s credits');
}

// Every Tab stop from the top of the page to its end: each shows a focus ring (an outline) in
// the viewport, on something that can be seen; returns the stops in order. (Past the end the focus
// would leave for the browser's own controls, which a headless browser does not give back.)
export async function walkFocus(tab) {
  await tab.evaluate(() => {
    document.body.tabIndex = -1;
    document.body.focus();
    document.body.removeAttribute('tabindex');
  });
  const stops = [];
  for (let step = 0; step < 16; ++step) {
    await tab.press('Tab');
    const stop = await tab.evaluate(() => {
      const element = document.activeElement;
      if (element === null || element === document.body || !document.hasFocus()) return null;
      const box = element.getBoundingClientRect();
      const style = getComputedStyle(element);
      const ring = style.outlineStyle !== 'none' ? parseFloat(style.outlineWidth) + Math.max(0, parseFloat(style.outlineOffset)) : 0;
      // A link broken over two lines is two boxes: the middle of the first is on it.
      const first = element.getClientRects()[0] ?? box;
      const centre = document.elementFromPoint(first.left + first.width / 2, first.top + first.height / 2);
      return {
        name: element.id || element.getAttribute('href') || element.tagName,
        box: { left: box.left - ring, top: box.top - ring, right: box.right + ring, bottom: box.bottom + ring },
        ring: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2 ? style.outlineColor : null,
        seen: centre !== null && (centre === element || element.contains(centre)),
        viewport: { width: innerWidth, height: innerHeight },
      };
    });
    if (stop === null || stops.some(({ name }) => name === stop.name)) break;
    const { box, viewport } = stop;
    assert.ok(stop.ring, `${stop.name}: a focus ring`);
    assert.ok(stop.seen, `${stop.name}: seen where it is, not clipped or covered`);
    assert.ok(box.left >= 0 && box.top >= 0 && box.right <= viewport.width && box.bottom <= viewport.height,
      `${stop.name}: the ring inside the ${viewport.width}x${viewport.height} viewport: ${JSON.stringify(box)}`);
    stops.push(stop);
  }
  return stops.map((stop) => stop.name);
}

// axe-core's rules of WCAG 2 A and AA and its best practices, in the page as it is now.
const axeSource = () => readFileSync(
  createRequire(join(required('ENDSCREEN_NODE_MODULES'), 'package.json')).resolve('axe-core/axe.min.js'), 'utf8');
export async function axeViolations(tab) {
  const violations = await tab.evaluate(async (source) => {
    if (window.axe === undefined) (0, eval)(source);
    const results = await window.axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'] },
    });
    return results.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
  }, axeSource());
  return violations;
}

export const problems = (tab) => tab.problems();

// The credits as the page shows them: as text or not, their box, sizes, colours, lines and links.
export const readCredits = () => {
  const credits = document.getElementById('credits');
  const box = credits.getBoundingClientRect();
  const spans = [...credits.querySelectorAll('span')];
  return {
    asText: window.endscreen.creditsAsText,
    canvas: document.getElementById('screen').getClientRects().length > 0,
    box: box.toJSON(),
    sizes: [...new Set(spans.map((s) => parseFloat(getComputedStyle(s).fontSize)))],
    colours: [...new Set(spans.map((s) => getComputedStyle(s).color))],
    lines: [...credits.children].map((line) => line.textContent.replace(/\u00a0$/, '')),
    links: [...credits.querySelectorAll('a')].map((a) => a.href),
    viewport: { width: innerWidth, height: innerHeight },
  };
};

// What became of each key: whether the page prevented the browser's action, seen by a listener
// that comes after the page's, kept across a reload (which F5 and Ctrl+R may cause).
export const KEY_RECORDER = `addEventListener('load', () => addEventListener('keydown', (event) => {
  if (['Control', 'Shift', 'Alt'].includes(event.key)) return;
  const seen = JSON.parse(sessionStorage.getItem('endscreen-keys') ?? '[]');
  seen.push([event.key, event.defaultPrevented]);
  sessionStorage.setItem('endscreen-keys', JSON.stringify(seen));
}));`;
