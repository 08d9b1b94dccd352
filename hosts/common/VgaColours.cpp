/*
 * Builds the default palette as red, green, blue triples written through one advancing pointer, so
 * a colour's index is simply its place in the writing order.
 */
#include "hosts/common/VgaColours.h"

namespace endscreen {

std::array<std::array<uint8_t, 3>, 16> TextModeColours() {
  std::array<std::array<uint8_t, 3>, 16> colours{};
  for (int c = 0; c < 16; ++c) {
    for (int k = 0; k < 3; ++k) colours[c][k] = kTextModeColours[c][k];
  }
  return colours;
}

Palette DefaultVgaPalette() {
  // The zeroing matters: the loops below fill 16 + 16 + 9 * 24 = 248 entries, and the rest keep
  // these zeros.
  Palette palette{};
  uint8_t* out = palette.Bytes;
  for (const auto& colour : TextModeColours()) {
    for (uint8_t c : colour) *out++ = c;
  }
  constexpr uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (uint8_t g : kGreys) {
    *out++ = g;
    *out++ = g;
    *out++ = g;
  }
  // Each block walks the colour wheel from blue through magenta, red, yellow, green and cyan,
  // with the five levels of its intensity and saturation.
  constexpr uint8_t kLevels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
  };
  // Intensity changes every three blocks and saturation with each one; block b starts at entry 32
  // + 24 * b, so the first dimmer block starts at 104.
  for (const auto& l : kLevels) {
    const uint8_t lo = l[0], hi = l[4];
    // Each step moves a single channel by one level, and the last hue is likewise one step from
    // the first, which closes the wheel.
    const uint8_t wheel[24][3] = {{lo, lo, hi}, {l[1], lo, hi}, {l[2], lo, hi}, {l[3], lo, hi},
                                  {hi, lo, hi}, {hi, lo, l[3]}, {hi, lo, l[2]}, {hi, lo, l[1]},
                                  {hi, lo, lo}, {hi, l[1], lo}, {hi, l[2], lo}, {hi, l[3], lo},
                                  {hi, hi, lo}, {l[3], hi, lo}, {l[2], hi, lo}, {l[1], hi, lo},
                                  {lo, hi, lo}, {lo, hi, l[1]}, {lo, hi, l[2]}, {lo, hi, l[3]},
                                  {lo, hi, hi}, {lo, l[3], hi}, {lo, l[2], hi}, {lo, l[1], hi}};
    for (const auto& rgb : wheel) {
      for (uint8_t c : rgb) *out++ = c;
    }
  }
  // The last eight entries are black.
  return palette;
}

}  // namespace endscreen
