// Pictures for tests that hide nothing: every pixel non-zero and different from its neighbours
// along both axes, so that a shift off by one shows.
#pragma once

#include <cstdint>
#include <vector>

#include "wave/FrameBuffer.h"

namespace endscreen::testing_pictures {

inline uint8_t TellingIndex(int x, int y) {
  return static_cast<uint8_t>(1 + (x * 7 + y * 13) % 255);
}

inline std::vector<uint8_t> TellingPicture() {
  std::vector<uint8_t> picture(kFrameBytes);
  for (int y = 0; y < kFrameRows; ++y) {
    for (int x = 0; x < kFrameColumns; ++x) picture[y * kFrameColumns + x] = TellingIndex(x, y);
  }
  return picture;
}

inline FrameBuffer ToFrame(const std::vector<uint8_t>& bytes) {
  FrameBuffer frame{};
  for (int i = 0; i < kFrameBytes; ++i) frame.Pixels[i] = bytes[i];
  return frame;
}

}  // namespace endscreen::testing_pictures
