// The arithmetic of showing the display: where a picture of the VGA's 4:3 screen goes in a
// window of any shape (shared with the other windowed hosts), and which source pixel lands on
// each window pixel. The 70 Hz clock that paces the frames is shared by the hosts.
#pragma once

#include <algorithm>
#include <cstdint>

#include "hosts/common/FrameClock.h"
#include "hosts/common/PictureFit.h"

namespace endscreen::sdl {

using endscreen::Area;
using endscreen::FitFourByThree;

// Which source pixel each output pixel shows when `source` pixels are spread over `target`
// (target >= 1): output i shows source i * source / target, rounded down. Every source pixel then
// covers either floor(target / source) or ceil(target / source) outputs, the wider ones spread as
// evenly as the division allows, so an enlarged picture keeps its pixels even and sharp.
constexpr int SourceOf(int output, int source, int target) {
  return static_cast<int>(int64_t{output} * source / target);
}

// The first output that shows source pixel `pixel` (0 <= pixel <= source; `source` gives target):
// the outputs of pixels [a, b) are [FirstOutputOf(a), FirstOutputOf(b)).
constexpr int FirstOutputOf(int pixel, int source, int target) {
  return static_cast<int>((int64_t{pixel} * target + source - 1) / source);
}

// The first window: the largest whole multiple of 320x240 that takes no more than nine tenths
// of the usable desktop either way, and at least 320x240.
constexpr int InitialWindowScale(int usable_width, int usable_height) {
  const int across = usable_width * 9 / 10 / 320;
  const int down = usable_height * 9 / 10 / 240;
  return std::max(1, std::min(across, down));
}

}  // namespace endscreen::sdl
