// The shared picture types: a 320x200 frame of palette indices and a 256-colour palette.
#pragma once

#include <stdint.h>

namespace endscreen {

inline constexpr int kFrameColumns = 320;
inline constexpr int kFrameRows = 200;
inline constexpr int kFrameBytes = kFrameColumns * kFrameRows;

// 320 columns x 200 rows of palette indices, row-major, top row first: pixel (x, y) is
// Pixels[y * 320 + x].
struct FrameBuffer {
  uint8_t Pixels[kFrameBytes];
};

inline constexpr int kPaletteEntries = 256;
inline constexpr int kPaletteBytes = kPaletteEntries * 3;

// 256 entries of red, green, blue, entry 0 first, each 0..63: the VGA DAC's 6-bit range.
struct Palette {
  uint8_t Bytes[kPaletteBytes];
};

static_assert(sizeof(FrameBuffer) == kFrameBytes);
static_assert(sizeof(Palette) == kPaletteBytes);

}  // namespace endscreen
