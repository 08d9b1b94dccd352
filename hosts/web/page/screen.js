// Turning what the program wrote into pixels: the 320x200 frame through its colour registers, and
// the 80x25 text screen in 9x16 cells with the program's own glyphs. Pure functions over typed
// arrays, so that node can check them without a browser.

export const FRAME_COLUMNS = 320;
export const FRAME_ROWS = 200;
export const TEXT_COLUMNS = 80;
export const TEXT_ROWS = 25;
export const CELL_WIDTH = 9;
export const CELL_HEIGHT = 16;
export const TEXT_WIDTH = TEXT_COLUMNS * CELL_WIDTH;
export const TEXT_HEIGHT = TEXT_ROWS * CELL_HEIGHT;

// The cursor's scan lines in a cell, and the blink periods in 70 Hz frames, as the VGA has them.
export const CURSOR_TOP = 13;
export const CURSOR_BOTTOM = 14;
export const CURSOR_BLINK_FRAMES = 8;
export const CHARACTER_BLINK_FRAMES = 16;

// The DAC's 6-bit intensity as an 8-bit one: round(v * 255 / 63).
export const DAC_TO_8BIT = Uint8Array.from({ length: 64 }, (_, v) => Math.floor((v * 255 + 31) / 63));

// The 16 colours of the text mode, in 6-bit intensities.
export const TEXT_COLOURS = [
  [0, 0, 0], [0, 0, 42], [0, 42, 0], [0, 42, 42], [42, 0, 0], [42, 0, 42], [42, 21, 0], [42, 42, 42],
  [21, 21, 21], [21, 21, 63], [21, 63, 21], [21, 63, 63], [63, 21, 21], [63, 21, 63], [63, 63, 21],
  [63, 63, 63],
];

const littleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

// One opaque canvas pixel (RGBA bytes in memory order) as a 32-bit word.
export function rgbaWord(red6, green6, blue6) {
  const r = DAC_TO_8BIT[red6 & 63], g = DAC_TO_8BIT[green6 & 63], b = DAC_TO_8BIT[blue6 & 63];
  return littleEndian ? ((0xff << 24) | (b << 16) | (g << 8) | r) >>> 0
                      : ((r << 24) | (g << 16) | (b << 8) | 0xff) >>> 0;
}

export const BLACK = rgbaWord(0, 0, 0);

// 256 colour registers of red, green, blue (6-bit) as canvas pixel words.
export function paletteWords(colours) {
  const words = new Uint32Array(256);
  for (let i = 0; i < 256; ++i) words[i] = rgbaWord(colours[i * 3], colours[i * 3 + 1], colours[i * 3 + 2]);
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

// The text screen into out (720x400 pixel words). cells holds character, attribute pairs;
// glyphs 16 rows for each of the 256 characters; ninth 1 for the characters that carry their
// eighth column into the ninth. cursor is {row, column, on}; blinkOn says whether blinking
// characters show their foreground now.
export function drawText(cells, glyphs, ninth, cursor, blinkOn, out) {
  const colours = TEXT_COLOURS.map(([r, g, b]) => rgbaWord(r, g, b));
  for (let row = 0; row < TEXT_ROWS; ++row) {
    for (let column = 0; column < TEXT_COLUMNS; ++column) {
      const cell = (row * TEXT_COLUMNS + column) * 2;
      const character = cells[cell];
      const attribute = cells[cell + 1];
      const background = colours[(attribute >> 4) & 7];
      let foreground = colours[attribute & 15];
      if ((attribute & 0x80) !== 0 && !blinkOn) foreground = background;
      const cursorHere = cursor.on && cursor.row === row && cursor.column === column;
      for (let y = 0; y < CELL_HEIGHT; ++y) {
        const glyphRow = glyphs[character * CELL_HEIGHT + y];
        let bits = glyphRow << 1;
        if (ninth[character] && (glyphRow & 1) !== 0) bits |= 1;
        if (cursorHere && y >= CURSOR_TOP && y <= CURSOR_BOTTOM) bits = 0x1ff;
        let at = (row * CELL_HEIGHT + y) * TEXT_WIDTH + column * CELL_WIDTH;
        for (let x = 0; x < CELL_WIDTH; ++x) out[at++] = (bits & (0x100 >> x)) !== 0 ? foreground : background;
      }
    }
  }
}

// Whether any cell blinks, so that the text screen needs drawing again as time passes.
export function anyBlinking(cells) {
  for (let i = 1; i < cells.length; i += 2) if ((cells[i] & 0x80) !== 0) return true;
  return false;
}
