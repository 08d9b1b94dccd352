// The arithmetic of showing the display: where a picture of the VGA's 4:3 screen goes in a
// window of any shape. The 70 Hz clock that paces the frames is shared by the hosts.
#pragma once

#include <algorithm>
#include <cstdint>

#include "hosts/common/FrameClock.h"

namespace endscreen::sdl {

struct Area {
  int X = 0, Y = 0, Width = 0, Height = 0;
  friend bool operator==(const Area&, const Area&) = default;
};

// The largest 4:3 area centred in a drawable of this size; the rest is the black border.
constexpr Area FitFourByThree(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  Area area;
  if (int64_t{width} * 3 >= int64_t{height} * 4) {
    area.Height = height;
    area.Width = std::min(width, static_cast<int>((int64_t{height} * 4 + 1) / 3));
  } else {
    area.Width = width;
    area.Height = std::min(height, static_cast<int>((int64_t{width} * 3 + 2) / 4));
  }
  area.X = (width - area.Width) / 2;
  area.Y = (height - area.Height) / 2;
  return area;
}

// The whole-number factors by which a source image is first enlarged with nearest-neighbour
// sampling, so that the smooth scale which follows only ever shrinks it a little: the smallest
// multiples that reach the target size, and no larger than the renderer's textures allow.
struct Prescale {
  int X = 1, Y = 1;
  friend bool operator==(const Prescale&, const Prescale&) = default;
};

constexpr Prescale PrescaleFor(int source_width, int source_height, Area target,
                               int max_texture_size) {
  auto factor = [max_texture_size](int source, int target_size) {
    const int wanted = std::max(1, (target_size + source - 1) / source);
    const int allowed = std::max(1, max_texture_size / source);
    return std::min(wanted, allowed);
  };
  return {factor(source_width, target.Width), factor(source_height, target.Height)};
}

// The first window: the largest whole multiple of 320x240 that takes no more than nine tenths
// of the usable desktop either way, and at least 320x240.
constexpr int InitialWindowScale(int usable_width, int usable_height) {
  const int across = usable_width * 9 / 10 / 320;
  const int down = usable_height * 9 / 10 / 240;
  return std::max(1, std::min(across, down));
}

}  // namespace endscreen::sdl
