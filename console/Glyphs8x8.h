#pragma once

// The font of the 320x200 display frame, where the BIOS teletype draws 8x8
// character cells. Part of the freestanding core: no library beyond <stdint.h>.

#include <stdint.h>

namespace endscreen {

// The 8 rows of an 8x8 glyph of a code page 437 character, top row first; bit 7
// is the leftmost pixel. Printable ASCII and the horizontal box lines 0xC4 and
// 0xCD have glyphs; every other code gives a blank one. The pointer refers to
// static data and stays valid for the life of the program.
const uint8_t* Glyph8x8(uint8_t character);

}  // namespace endscreen
