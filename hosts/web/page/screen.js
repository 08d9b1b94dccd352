// Turning what the module shows into canvas pixels: the 320x200 frame through its colour
// registers, and the text screen, which the module draws itself as 720x400 text-colour indices,
// through the 16 text colours. Pure functions over typed arrays, so that node can check them
// without a browser.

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

// The graphics screen into out (320x200 pixel words); a blanked display is black.
export function drawGraphics(frame, colours, shown, out) {
  if (!shown) {
    out.fill(BLACK);
    return;
  }
  const words = paletteWords(colours);
  for (let i = 0; i < FRAME_COLUMNS * FRAME_ROWS; ++i) out[i] = words[frame[i]];
}

// The rectangle of the text raster (720x400 colour indices) at x, y, width by height into out
// (720x400 pixel words), through words, the 16 text colours as pixel words.
export function copyText(raster, words, out, x = 0, y = 0, width = TEXT_WIDTH, height = TEXT_HEIGHT) {
  for (let row = y; row < y + height; ++row) {
    for (let at = row * TEXT_WIDTH + x, end = at + width; at < end; ++at) out[at] = words[raster[at] & 15];
  }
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
