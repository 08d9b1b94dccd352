// The canvas pixels, which the module converts: the frame through the colour registers and the
// 6-bit to 8-bit table, blanking as black; the module's text raster against a drawing of its own,
// and the raster through the 16 text colours.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { Machine } from '../page/machine.js';
import { pageModule, wasmBytes } from './support.js';
import { moduleGlyphs, referenceText } from './text-reference.js';

const {
  BLACK, CELL_HEIGHT, CELL_WIDTH, DAC_TO_8BIT, TEXT_HEIGHT, TEXT_WIDTH, paletteWords, rgbaWord,
  textLines,
} = await pageModule('screen.js');

const rgba = (word) => [...new Uint8Array(new Uint32Array([word]).buffer)];

test('6-bit intensities become round(v * 255 / 63), through the table generated from the hosts\' rule', async () => {
  for (let v = 0; v < 64; ++v) assert.equal(DAC_TO_8BIT[v], Math.round((v * 255) / 63));
  // The page uses the generated table and blink periods as they are, not values of its own.
  const generated = await pageModule('vgatable.js');
  const screen = await pageModule('screen.js');
  for (const name of ['DAC_TO_8BIT', 'CURSOR_BLINK_FRAMES', 'CHARACTER_BLINK_FRAMES']) {
    assert.equal(screen[name], generated[name], name);
  }
  assert.deepEqual(rgba(rgbaWord(63, 42, 21)), [255, 170, 85, 255]);
});

const words32 = (bytes) => new Uint32Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));

test('the module shows the frame in its colours, and black while blanked', async () => {
  const machine = await Machine.start(wasmBytes());
  // The first frame is written while the display is blanked, and shown with the next step.
  assert.equal(machine.step(), 'frame');
  assert.equal(machine.shown, false);
  assert.ok(words32(machine.drawFrame()).every((word) => word === BLACK), 'blanked: black');
  assert.equal(machine.step(), 'shown');
  for (let k = 0; k < 3; ++k) {
    const words = paletteWords(machine.colours);
    const frame = machine.frame;
    const out = words32(machine.drawFrame());
    assert.equal(out.length, 320 * 200);
    for (let i = 0; i < out.length; ++i) if (out[i] !== words[frame[i]]) assert.fail(`frame ${k}, pixel ${i}`);
    assert.equal(machine.step(), 'frame');
  }
  // Colours set by the program (through the colour registers) reach the pixels as the rule gives.
  const colours = machine.colours;
  assert.deepEqual(rgba(paletteWords(colours)[machine.frame[0]]), [...rgba(words32(machine.drawFrame())[0])]);
});

test('the module draws the text screen as an independent drawing of the VGA does, whole and cell by cell', async () => {
  const machine = await Machine.start(wasmBytes());
  const glyphs = moduleGlyphs(machine.exports);
  assert.ok(glyphs.slice(0x41 * 16, 0x42 * 16).some((row) => row !== 0), 'A has a glyph');
  assert.ok(glyphs.slice(0xc4 * 16, 0xc5 * 16).some((row) => (row & 1) !== 0), 'the box line reaches the eighth column');
  // The cells go into the module's text screen before its program runs.
  const cells = machine.textCells;
  for (let i = 0; i < 2000; ++i) cells.set([0x20 + (i % 95), (i * 7) & 0x7f], i * 2);
  cells.set([0x5f, 0x07], 0);   // under the cursor, light grey on black
  cells.set([0xc4, 0x0f], 2);   // the box lines, which fill the ninth column
  cells.set([0xcd, 0x1e], 4);
  cells.set([0x41, 0x8c], 6);   // blinking light red
  const cursor = machine.cursor;
  for (const [cursorOn, blinkOn] of [[true, true], [false, false], [true, false]]) {
    machine.drawText(cursorOn, blinkOn);
    const wanted = referenceText(cells, glyphs, { ...cursor, on: cursorOn }, blinkOn);
    assert.ok(Buffer.from(machine.raster).equals(Buffer.from(wanted)), `whole screen, cursor ${cursorOn}, blink ${blinkOn}`);
  }
  // One cell redrawn changes that cell alone.
  machine.drawText(true, true);
  const before = Buffer.from(machine.raster);
  machine.drawCell(cursor.row, cursor.column, false, true);
  const after = Buffer.from(machine.raster);
  const wanted = referenceText(cells, glyphs, { ...cursor, on: false }, true);
  assert.ok(after.equals(Buffer.from(wanted)), 'the cursor cell redrawn off');
  const changed = [...after.keys()].filter((i) => after[i] !== before[i]);
  assert.ok(changed.length > 0);
  assert.ok(changed.every((i) => Math.floor(i / 720 / CELL_HEIGHT) === cursor.row
    && Math.floor((i % 720) / CELL_WIDTH) === cursor.column), 'nothing outside the cell changed');
});

test('the module turns the raster into canvas pixels through the 16 text colours, whole and cell by cell', async () => {
  const machine = await Machine.start(wasmBytes());
  const words = paletteWords(machine.textColours, 16);
  assert.deepEqual(rgba(words[1]), [0, 0, 170, 255]);
  assert.deepEqual(rgba(words[6]), [170, 85, 0, 255], 'brown, not dark yellow');
  assert.deepEqual(rgba(words[14]), [255, 255, 85, 255]);
  const cells = machine.textCells;
  for (let i = 0; i < 2000; ++i) cells.set([0x41 + (i % 26), (i * 7) & 0x7f], i * 2);
  const canvasOf = () => words32(machine.canvasPixels(TEXT_WIDTH, TEXT_HEIGHT));
  const expectRaster = (what) => {
    const raster = machine.raster;
    const out = canvasOf();
    for (let i = 0; i < out.length; ++i) if (out[i] !== words[raster[i]]) assert.fail(`${what}: pixel ${i}`);
  };
  machine.drawText(true, true);
  expectRaster('whole screen');
  // A cell redrawn changes the canvas in that cell alone, and as the raster has it there.
  const before = canvasOf();
  cells.set([0x20, 0x70], 0);
  machine.drawCell(0, 0, false, true);
  expectRaster('after the cell');
  const after = canvasOf();
  const changed = [...after.keys()].filter((i) => after[i] !== before[i]);
  assert.ok(changed.length > 0);
  assert.ok(changed.every((i) => i % TEXT_WIDTH < CELL_WIDTH && Math.floor(i / TEXT_WIDTH) < CELL_HEIGHT));
});

test('the text screen reads as lines of text, box lines included, trailing blanks dropped', () => {
  const cells = new Uint8Array(4000);
  for (let i = 0; i < 2000; ++i) cells.set([0x20, 0x07], i * 2);
  [0xc4, 0xcd, 0x41, 0x00, 0x42].forEach((c, i) => cells.set([c, 0x07], i * 2));
  [...'ftp://x/'].forEach((c, i) => cells.set([c.charCodeAt(0), 0x07], (160 + i) * 2));
  assert.deepEqual(textLines(cells), ['\u2500\u2550A B', '', 'ftp://x/']);
});
