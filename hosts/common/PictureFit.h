// Where a picture of the VGA's 4:3 screen goes in a window of any shape: the largest 4:3 area
// centred in it, the rest a black border. Every windowed host places the picture this way.
#pragma once

#include <algorithm>
#include <cstdint>

namespace endscreen {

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

}  // namespace endscreen
