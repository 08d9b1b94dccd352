#include "hosts/sdl/WindowIcon.h"

#include <cstdint>

#include "hosts/common/VgaColours.h"
#include "video/PictureResource.h"
#include "wave/FrameBuffer.h"

namespace endscreen::sdl {

// The middle square of the built-in picture, 200x200 averaged down to 50x50 in its own colours.
void SetIconFromArtwork(SDL_Window* window) {
  constexpr int kIconSize = 50, kSquare = 200, kBlock = kSquare / kIconSize;
  constexpr int kLeft = (kFrameColumns - kSquare) / 2;
  static uint32_t icon[kIconSize * kIconSize];
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      int sum[3] = {};
      for (int dy = 0; dy < kBlock; ++dy) {
        for (int dx = 0; dx < kBlock; ++dx) {
          const uint8_t index =
              StoredPicture.Pixels[(y * kBlock + dy) * kFrameColumns + kLeft + x * kBlock + dx];
          for (int c = 0; c < 3; ++c) sum[c] += kDacTo8Bit[StoredPalette.Bytes[index * 3 + c] & 63];
        }
      }
      constexpr int kCount = kBlock * kBlock;
      icon[y * kIconSize + x] = 0xFF000000u | uint32_t(sum[0] / kCount) << 16 |
                                uint32_t(sum[1] / kCount) << 8 | uint32_t(sum[2] / kCount);
    }
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      icon, kIconSize, kIconSize, 32, kIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace endscreen::sdl
