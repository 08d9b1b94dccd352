// The display frame's 8x8 font against glyphs written down here by hand, independently of the
// font's source, and the rule that every printable character draws something.
#include <gtest/gtest.h>

#include <cstdint>

#include "console/Glyphs8x8.h"

namespace endscreen {
namespace {

struct GlyphCase {
  uint8_t Character;
  uint8_t Rows[8];
};

constexpr GlyphCase kGlyphCases[] = {
    {'A', {0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0x00}},
    {'_', {0, 0, 0, 0, 0, 0, 0, 0xFF}},
    {0xC4, {0, 0, 0, 0xFF, 0, 0, 0, 0}},  // the box lines span the cell to join their neighbours
    {0xCD, {0, 0, 0xFF, 0, 0xFF, 0, 0, 0}},
    {' ', {}},
    {0xB3, {}},  // a character the font has no art for is blank
};

TEST(Glyphs8x8, MatchTheirExpectedRows) {
  for (const GlyphCase& c : kGlyphCases) {
    const uint8_t* glyph = Glyph8x8(c.Character);
    for (int row = 0; row < 8; ++row) {
      EXPECT_EQ(glyph[row], c.Rows[row]) << "character " << int{c.Character} << " row " << row;
    }
  }
}

TEST(Glyphs8x8, EveryPrintableCharacterButTheSpaceHasPixels) {
  for (int c = 0x21; c < 0x7F; ++c) {
    const uint8_t* glyph = Glyph8x8(static_cast<uint8_t>(c));
    int lit = 0;
    for (int row = 0; row < 8; ++row) lit |= glyph[row];
    EXPECT_NE(lit, 0) << "character " << c << " is blank";
  }
}

}  // namespace
}  // namespace endscreen
