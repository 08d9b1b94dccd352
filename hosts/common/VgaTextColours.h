// The 16 colours of the VGA's text mode, as 6-bit DAC intensities: the first 16 of the adapter's
// default colours. Freestanding, so that the browser's module shares the one table with the hosts
// that include VgaColours.h.
#pragma once

#include <stdint.h>

namespace endscreen {

inline constexpr uint8_t kTextModeColours[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

}  // namespace endscreen
