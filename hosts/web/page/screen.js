// What the page knows of the screen's geometry and colours, and the text screen read as text. The
// module itself turns the frame and the text screen into canvas pixels (machine.js: drawFrame,
// drawText); the colour rule here is what the tests check the module's pixels against. Pure
// functions over typed arrays, so that node can check them without a browser.

import { DAC_TO_8BIT } from './vgatable.js';

export const FRAME_COLUMNS = 320;
export const FRAME_ROWS = 200;
export const TEXT_COLUMNS = 80;
export const TEXT_ROWS = 25;
export const CELL_WIDTH = 9;
export const CELL_HEIGHT = 16;
export const TEXT_WIDTH = TEXT_COLUMNS * CELL_WIDTH;
export const TEXT_HEIGHT = TEXT_ROWS * CELL_HEIGHT;

// The DAC's 6-bit to 8-bit table, round(v * 255 / 63), and the blink periods in 70 Hz frames
// (the cursor's, the blinking characters'), made at build time from the hosts' own.
export { CHARACTER_BLINK_FRAMES, CURSOR_BLINK_FRAMES, DAC_TO_8BIT } from './vgatable.js';

const littleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

// One opaque canvas pixel (RGBA bytes in memory order) as a 32-bit word.
export function rgbaWord(red6, green6, blue6) {
  const r = DAC_TO_8BIT[red6 & 63], g = DAC_TO_8BIT[green6 & 63], b = DAC_TO_8BIT[blue6 & 63];
  return littleEndian ? ((0xff << 24) | (b << 16) | (g << 8) | r) >>> 0
                      : ((r << 24) | (g << 16) | (b << 8) | 0xff) >>> 0;
}

export const BLACK = rgbaWord(0, 0, 0);

// count colour registers of red, green, blue (6-bit) as canvas pixel words.
export function paletteWords(colours, count = 256) {
  const words = new Uint32Array(count);
  for (let i = 0; i < count; ++i) words[i] = rgbaWord(colours[i * 3], colours[i * 3 + 1], colours[i * 3 + 2]);
  return words;
}

// Whether any cell blinks, so that the text screen needs drawing again as time passes.
export function anyBlinking(cells) {
  for (let i = 1; i < cells.length; i += 2) if ((cells[i] & 0x80) !== 0) return true;
  return false;
}

// The characters the text screen's font shows beyond ASCII, as Unicode, for the page's text copy
// of the screen: the two box lines. Other codes have blank glyphs and read as blanks.
const BEYOND_ASCII = new Map([[0xc4, '\u2500'], [0xcd, '\u2550']]);

// The text screen's rows as strings, trailing blanks dropped, and the blank rows at the end too.
export function textLines(cells) {
  const lines = [];
  for (let row = 0; row < TEXT_ROWS; ++row) {
    let line = '';
    for (let column = 0; column < TEXT_COLUMNS; ++column) {
      const c = cells[(row * TEXT_COLUMNS + column) * 2];
      line += c >= 0x20 && c < 0x7f ? String.fromCharCode(c) : BEYOND_ASCII.get(c) ?? ' ';
    }
    lines.push(line.trimEnd());
  }
  while (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  return lines;
}
