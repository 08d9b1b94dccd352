// Colours as the VGA made them: the DAC's 6-bit intensities, and the adapter's default colours.
#pragma once

#include <array>
#include <cstdint>

#include "hosts/common/VgaDac.h"
#include "hosts/common/VgaTextColours.h"
#include "wave/FrameBuffer.h"

namespace endscreen {

inline constexpr std::array<uint8_t, 64> kDacTo8Bit = [] {
  std::array<uint8_t, 64> table{};
  for (int v = 0; v < 64; ++v) table[v] = DacTo8Bit(static_cast<uint8_t>(v));
  return table;
}();

// The 256 colours a VGA holds after a mode set, in 6-bit intensities: the 16 text colours, 16
// greys, then 24 hues at three saturations and three intensities, and 8 blacks.
Palette DefaultVgaPalette();

// The 16 colours of the text mode, as 6-bit intensities (kTextModeColours).
std::array<std::array<uint8_t, 3>, 16> TextModeColours();

}  // namespace endscreen
