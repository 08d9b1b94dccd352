// Glyphs drawn as text in the source and turned into bit rows by the compiler, so that a font
// stays readable and editable where it is defined.
#pragma once

#include <stdint.h>

namespace endscreen {

// One glyph as rows of eight characters, top row first: 'X' is a lit pixel and '.' an unlit one.
struct GlyphArt {
  uint8_t Character;
  const char* Pixels;
};

// The bit rows of all 256 characters; bit 7 is the leftmost pixel, and a code without art is blank.
template <int Rows>
struct GlyphTable {
  uint8_t Bits[256][Rows];
};

namespace glyph_art {

inline constexpr int kColumns = 8;

template <int Rows>
consteval bool IsWellFormed(const GlyphArt& art) {
  int length = 0;
  for (; art.Pixels[length] != '\0'; ++length) {
    if (art.Pixels[length] != 'X' && art.Pixels[length] != '.') return false;
  }
  return length == Rows * kColumns;
}

// Index of the first glyph whose art has the wrong size, a stray character or a code already
// drawn earlier; -1 when the whole font is sound. A failing static_assert on it shows the index.
template <int Rows, int Count>
consteval int FirstFaultyGlyph(const GlyphArt (&font)[Count]) {
  for (int i = 0; i < Count; ++i) {
    if (!IsWellFormed<Rows>(font[i])) return i;
    for (int j = 0; j < i; ++j) {
      if (font[j].Character == font[i].Character) return i;
    }
  }
  return -1;
}

}  // namespace glyph_art

template <int Rows, int Count>
consteval GlyphTable<Rows> BuildGlyphTable(const GlyphArt (&font)[Count]) {
  GlyphTable<Rows> table{};
  for (const GlyphArt& art : font) {
    for (int row = 0; row < Rows; ++row) {
      uint8_t bits = 0;
      for (int column = 0; column < glyph_art::kColumns; ++column) {
        const bool lit = art.Pixels[row * glyph_art::kColumns + column] == 'X';
        bits = static_cast<uint8_t>((bits << 1) | (lit ? 1 : 0));
      }
      table.Bits[art.Character][row] = bits;
    }
  }
  return table;
}

}  // namespace endscreen
