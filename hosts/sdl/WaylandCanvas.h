// The software path's pixels on Wayland without OpenGL. SDL 2 gives a Wayland window a surface
// of pixels only through a renderer (OpenGL, at many times the picture's cost on a machine whose
// OpenGL is itself software), so the host hands shared-memory buffers (wl_shm) to the window's
// Wayland surface itself: the picture is scaled into a surface in the host's memory, and what
// changed is copied into a buffer the compositor has released, attached and committed.
#pragma once

#include <SDL.h>

#include <memory>

namespace endscreen::sdl {

class WaylandCanvas {
 public:
  // The canvas of a window on Wayland; null elsewhere, or when the compositor offers no wl_shm
  // (or the host was built without libwayland-client).
  static std::unique_ptr<WaylandCanvas> Make(SDL_Window* window);
  virtual ~WaylandCanvas() = default;

  // The window's picture in the host's memory, at the drawable's size (a new one after a
  // resize); null when it cannot be had.
  virtual SDL_Surface* Surface() = 0;
  // Puts `changed` of Surface() on the display.
  virtual void Send(const SDL_Rect& changed) = 0;
};

}  // namespace endscreen::sdl
