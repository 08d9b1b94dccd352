// The two ways of presenting, each in its own unit, and what they share; for Presenter.cpp,
// which chooses between them.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <memory>

#include "hosts/common/CrtLook.h"
#include "hosts/sdl/Presenter.h"
#include "hosts/sdl/WaylandCanvas.h"

namespace endscreen::sdl {

// `area` cut to a picture of width x height.
inline PictureArea Clip(PictureArea area, int width, int height) {
  const int x0 = std::clamp(area.X, 0, width), y0 = std::clamp(area.Y, 0, height);
  const int x1 = std::clamp(area.X + area.Width, 0, width);
  const int y1 = std::clamp(area.Y + area.Height, 0, height);
  return {x0, y0, x1 - x0, y1 - y0};
}

inline SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  if (a.w <= 0 || a.h <= 0) return b;
  if (b.w <= 0 || b.h <= 0) return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Scaling in software into the window's surface, or on Wayland into `canvas`.
std::unique_ptr<Presenter> MakeSoftwarePresenter(SDL_Window* window,
                                                 std::unique_ptr<WaylandCanvas> canvas,
                                                 CrtLook look);

// A texture drawn by `renderer`, which the presenter then owns.
std::unique_ptr<Presenter> MakeAcceleratedPresenter(SDL_Window* window, SDL_Renderer* renderer,
                                                    CrtLook look);

}  // namespace endscreen::sdl
