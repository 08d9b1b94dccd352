// The canvas pixels: colour registers through the 6-bit to 8-bit table, blanking as black, and the
// text screen in 9x16 cells with the module's own glyphs.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { Machine } from '../page/machine.js';
import {
  BLACK, CELL_HEIGHT, CELL_WIDTH, DAC_TO_8BIT, TEXT_HEIGHT, TEXT_WIDTH, drawGraphics, drawText, rgbaWord,
} from '../page/screen.js';
import { wasmBytes } from './support.js';

const rgba = (word) => [...new Uint8Array(new Uint32Array([word]).buffer)];

test('6-bit intensities become round(v * 255 / 63)', () => {
  for (let v = 0; v < 64; ++v) assert.equal(DAC_TO_8BIT[v], Math.round((v * 255) / 63));
  assert.deepEqual(rgba(rgbaWord(63, 42, 21)), [255, 170, 85, 255]);
});

test('the graphics screen shows the frame in its colours, and black while blanked', () => {
  const frame = new Uint8Array(320 * 200);
  frame[0] = 1;
  frame[320 * 200 - 1] = 255;
  const colours = new Uint8Array(768);
  colours.set([63, 0, 0], 3);
  colours.set([0, 0, 63], 765);
  const out = new Uint32Array(320 * 200);
  drawGraphics(frame, colours, true, out);
  assert.deepEqual(rgba(out[0]), [255, 0, 0, 255]);
  assert.deepEqual(rgba(out[1]), [0, 0, 0, 255]);
  assert.deepEqual(rgba(out[320 * 200 - 1]), [0, 0, 255, 255]);
  drawGraphics(frame, colours, false, out);
  assert.ok(out.every((word) => word === BLACK));
});

test('text cells draw their glyphs in 9x16 cells with the attribute colours and the cursor', async () => {
  const machine = await Machine.start(wasmBytes());
  const glyphs = machine.glyphs;
  const cells = new Uint8Array(4000);
  for (let i = 0; i < 2000; ++i) cells.set([0x20, 0x07], i * 2);
  cells.set([0x41, 0x1e], 0);        // 'A', yellow on blue
  cells.set([0xc4, 0x0f], 2);        // a box line, which fills the ninth column
  cells.set([0x41, 0x8c], 4);        // blinking light red
  const out = new Uint32Array(TEXT_WIDTH * TEXT_HEIGHT);
  const pixel = (cellColumn, x, y) => rgba(out[y * TEXT_WIDTH + cellColumn * CELL_WIDTH + x]);
  const lit = (character, x, y) => ((glyphs[character * 16 + y] << 1) & (0x100 >> x)) !== 0;

  drawText(cells, glyphs, machine.ninthColumn, { row: 0, column: 3, on: true }, true, out);
  const yellow = [255, 255, 85, 255], blue = [0, 0, 170, 255];
  for (let y = 0; y < CELL_HEIGHT; ++y) {
    for (let x = 0; x < CELL_WIDTH; ++x) {
      assert.deepEqual(pixel(0, x, y), lit(0x41, x, y) ? yellow : blue, `A at ${x},${y}`);
    }
  }
  assert.ok(glyphs.slice(0x41 * 16, 0x42 * 16).some((row) => row !== 0), 'A has a glyph');
  const boxRow = [...Array(16).keys()].find((y) => (glyphs[0xc4 * 16 + y] & 1) !== 0);
  assert.notEqual(boxRow, undefined);
  assert.deepEqual(pixel(1, 8, boxRow), [255, 255, 255, 255], 'the box line reaches the ninth column');
  assert.deepEqual(pixel(3, 0, 13), [170, 170, 170, 255], 'the cursor underlines its cell');
  assert.deepEqual(pixel(3, 0, 12), [0, 0, 0, 255]);

  drawText(cells, glyphs, machine.ninthColumn, { row: 0, column: 3, on: false }, false, out);
  const blinkingCell = [...Array(16).keys()].flatMap((y) => [...Array(9).keys()].map((x) => pixel(2, x, y)));
  assert.ok(blinkingCell.every((p) => p.join() === '0,0,0,255'), 'a blinking character hides its foreground');
  assert.deepEqual(pixel(3, 0, 13), [0, 0, 0, 255], 'the cursor blinks');
});
