/*
 * Turns cells of character and attribute into pixels of one byte, each a colour number from 0 to
 * 15. The whole-screen pass draws through the single-cell path, so a cell redrawn alone gets the
 * same pixels as in a full redraw. Nothing is kept between calls: cells, look and raster come from
 * the caller.
 */
#include "hosts/common/TextRaster.h"

#include "hosts/common/Glyphs8x16.h"

namespace endscreen {

namespace {
constexpr uint8_t kBlinkBit = 0x80;
}  // namespace

void DrawTextCell(TextCell cell, bool cursor_on, BlinkPhase phase, uint8_t* out, int stride) {
  // Bit 7 is masked off because it means blink: attribute 0x9E is colour 14 on background 1,
  // blinking.
  const uint8_t background = (cell.Attribute >> 4) & 0x07;
  // A blinking character in its off phase is drawn in its background colour, cursor included.
  const uint8_t glyph_colour = (cell.Attribute & kBlinkBit) != 0 && !phase.CharactersOn
                                   ? background
                                   : static_cast<uint8_t>(cell.Attribute & 0x0F);
  const uint8_t* glyph = Glyph8x16(cell.Character);
  const bool ninth = ExtendsToNinthColumn(cell.Character);
  const bool cursor = cursor_on && phase.CursorOn;
  for (int line = 0; line < kTextCellHeight; ++line) {
    // Nine bits, the leftmost pixel in bit 8.
    unsigned bits = static_cast<unsigned>(glyph[line]) << 1;
    // The shift left bit 0 empty, so a row of 0xFF becomes 0x1FF for a joining character and 0x1FE
    // for any other.
    if (ninth && (glyph[line] & 1) != 0) bits |= 1;
    // The cursor's lines are all foreground, across the ninth column too.
    if (cursor && line >= kCursorFirstLine && line <= kCursorLastLine) bits = 0x1FF;
    uint8_t* pixel = out + line * stride;
    for (int x = 0; x < kTextCellWidth; ++x) {
      pixel[x] = (bits & (0x100u >> x)) != 0 ? glyph_colour : background;
    }
  }
}

void DrawTextScreenCell(const TextCell* cells, const TextScreenLook& look, TextPosition position,
                        uint8_t* out) {
  const bool cursor_here =
      look.CursorShown && look.Cursor.Row == position.Row && look.Cursor.Column == position.Column;
  // The position must lie inside the grid, since it indexes both cells and raster: row 1, column 2
  // starts at byte 1 * 16 * 720 + 2 * 9 = 11538.
  DrawTextCell(
      cells[position.Row * kTextColumns + position.Column], cursor_here, look.Phase,
      out + position.Row * kTextCellHeight * kTextRasterWidth + position.Column * kTextCellWidth,
      kTextRasterWidth);
}

void DrawTextScreen(const TextCell* cells, const TextScreenLook& look, uint8_t* out) {
  for (uint8_t row = 0; row < kTextRows; ++row) {
    for (uint8_t column = 0; column < kTextColumns; ++column) {
      DrawTextScreenCell(cells, look, {row, column}, out);
    }
  }
}

bool AnyCellBlinks(const TextCell* cells) {
  for (int i = 0; i < kTextCells; ++i) {
    if ((cells[i].Attribute & kBlinkBit) != 0) return true;
  }
  return false;
}

}  // namespace endscreen
