// The text screen drawn the way the VGA draws it, written apart from the module's raster so that
// the two can be checked against each other: 9x16 cells, the ninth column repeating the eighth for
// the line-drawing characters C0h-DFh, the cursor on scan lines 13 and 14, blinking characters in
// their background colour in the off phase. Colours are text-colour indices 0..15.
export function referenceText(cells, glyphs, cursor, blinkOn) {
  const out = new Uint8Array(720 * 400);
  for (let row = 0; row < 25; ++row) {
    for (let column = 0; column < 80; ++column) {
      const character = cells[(row * 80 + column) * 2];
      const attribute = cells[(row * 80 + column) * 2 + 1];
      const background = (attribute >> 4) & 7;
      const foreground = (attribute & 0x80) !== 0 && !blinkOn ? background : attribute & 15;
      const cursorHere = cursor.on && cursor.row === row && cursor.column === column;
      for (let y = 0; y < 16; ++y) {
        const bits = glyphs[character * 16 + y];
        for (let x = 0; x < 9; ++x) {
          let lit = x < 8 ? (bits & (0x80 >> x)) !== 0 : character >= 0xc0 && character <= 0xdf && (bits & 1) !== 0;
          if (cursorHere && (y === 13 || y === 14)) lit = true;
          out[(row * 16 + y) * 720 + column * 9 + x] = lit ? foreground : background;
        }
      }
    }
  }
  return out;
}

// The module's font, 16 rows for each of the 256 characters.
export function moduleGlyphs(instanceExports) {
  const glyphs = new Uint8Array(256 * 16);
  for (let c = 0; c < 256; ++c) {
    glyphs.set(new Uint8Array(instanceExports.memory.buffer, instanceExports.glyph_8x16(c), 16), c * 16);
  }
  return glyphs;
}

// The headless host's text report as cells: its 25 lines of characters (Unicode, mapped back to
// code page 437 for the characters the credits use) and its attributes.
const TO_CP437 = new Map([['\u2500', 0xc4], ['\u2550', 0xcd]]);
export function reportCells(report) {
  const lines = report.split('\n');
  const at = lines.indexOf('attributes');
  const cells = new Uint8Array(4000);
  for (let row = 0; row < 25; ++row) {
    const chars = [...lines[row]];
    const attributes = lines[at + 1 + row];
    for (let column = 0; column < 80; ++column) {
      const ch = chars[column] ?? ' ';
      const code = TO_CP437.get(ch) ?? ch.codePointAt(0);
      if (code > 0xff) throw new Error(`no code page 437 byte for ${ch} in the report`);
      cells[(row * 80 + column) * 2] = code;
      cells[(row * 80 + column) * 2 + 1] = parseInt(attributes.slice(column * 2, column * 2 + 2), 16);
    }
  }
  return cells;
}

export function reportCursor(report) {
  const [, row, column] = /^cursor (\d+) (\d+)$/m.exec(report);
  return { row: Number(row) - 1, column: Number(column) - 1 };
}
