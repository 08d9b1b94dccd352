// The VGA's DAC turns each 6-bit intensity (0..63) into a voltage; a host with 8-bit colour
// channels shows it as round(v * 255 / 63): 0 stays 0, 63 is 255. Freestanding, so that the
// browser's module converts its pixels by the same rule as every other host (and the page's
// table is generated from it).
#pragma once

#include <stdint.h>

namespace endscreen {

constexpr uint8_t DacTo8Bit(uint8_t v) { return static_cast<uint8_t>(((v & 63) * 255 + 31) / 63); }

}  // namespace endscreen
