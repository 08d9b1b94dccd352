// A window destroyed from outside (the window manager's kill, `xdotool windowclose`): on X11 the
// next request on it fails, and Xlib's default handler would end the process with an error. The
// host takes such failures as the window's end, as it takes the close button.
#pragma once

#include <SDL.h>

namespace endscreen::sdl {

// Takes over the display connection's errors and asks SDL for the window system's own events (X11
// only; elsewhere nothing), for `window` (null once it is closed). Call after SDL's video
// subsystem has started.
void WatchForWindowLoss(SDL_Window* window);

// True for the window system's note that `window` was destroyed. The host then ends as after its
// close button.
bool IsWindowLoss(const SDL_Event& event, SDL_Window* window);

// A request that failed because the shown window or its drawable no longer exists ends the process
// at once with status 255: nothing can be drawn any more, and a GPU driver that goes on with a
// vanished drawable may crash.

}  // namespace endscreen::sdl
