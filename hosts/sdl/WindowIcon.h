// The window's icon, made from the built-in picture.
#pragma once

#include <SDL.h>

namespace endscreen::sdl {

// Gives `window` its icon; a window manager that takes none, or a failure, leaves SDL's default.
void SetIconFromArtwork(SDL_Window* window);

}  // namespace endscreen::sdl
