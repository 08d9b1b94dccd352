#pragma once

// The font of the 80x25 text screen, whose 9x16 cells hold an 8x16 glyph plus
// a ninth column.

#include <stdint.h>

namespace endscreen {

// The 16 rows of an 8x16 glyph of a code page 437 character, top row first; bit
// 7 is the leftmost pixel. Printable ASCII and the horizontal box lines 0xC4
// and 0xCD have glyphs; every other code gives a blank one. The pointer refers
// to static data and stays valid for the life of the program.
const uint8_t* Glyph8x16(uint8_t character);

// True for the box-drawing range 0xC0..0xDF, whose glyphs a 9-pixel-wide text
// cell extends into the ninth column by repeating the eighth; every other
// character leaves the ninth column blank.
bool ExtendsToNinthColumn(uint8_t character);

}  // namespace endscreen
