#include "hosts/sdl/WindowIcon.h"

#include <cstdint>

#include "hosts/common/Icon.h"
#include "video/PictureResource.h"

namespace endscreen::sdl {

// The packaged icons' picture, made by the same code at one of their sizes: window managers scale
// it for the title bar and the task switcher.
void SetIconFromArtwork(SDL_Window* window) {
  constexpr int kIconSize = 64;
  static uint8_t icon[IconPixelBytes(kIconSize)];
  if (!MakeIconPixels(StoredPicture.Pixels, StoredPalette.Bytes, kIconSize, icon)) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon, kIconSize, kIconSize, 24,
                                                            kIconSize * 3, SDL_PIXELFORMAT_RGB24);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace endscreen::sdl
