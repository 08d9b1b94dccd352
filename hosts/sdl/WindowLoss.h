// A window destroyed from outside (the window manager's kill, `xdotool windowclose`): on X11 the
// next request on it fails, and Xlib's default handler would end the process with an error. The
// host takes such failures as the window's end, as it takes the close button.
#pragma once

#include <SDL.h>

namespace endscreen::sdl {

// Takes over the X connections' errors (X11 only; elsewhere nothing), once per process. Call it
// before SDL's video subsystem starts: SDL keeps the handler it finds then, calls it behind its
// own, and puts it back when it ends, before it closes its connections, whose last errors (a
// message SDL sent to a window destroyed meanwhile) then come here too rather than to Xlib's
// default, which would end the process with status 1.
void TakeOverDisplayErrors();

// Asks SDL for the window system's own events (X11 only; elsewhere nothing), for `window` (null
// once it is closed). Call after SDL's video subsystem has started.
void WatchForWindowLoss(SDL_Window* window);

// True for the window system's note that `window` was destroyed. The host then ends as after its
// close button.
bool IsWindowLoss(const SDL_Event& event, SDL_Window* window);

// A request that failed because the shown window or its drawable no longer exists ends the process
// at once with status 255: nothing can be drawn any more, and a GPU driver that goes on with a
// vanished drawable may crash. A connection to the X server that is lost (the window manager's
// kill, XKillClient; a server that ended) ends it the same way, with one line on standard error
// naming the display: the window is gone, as after its close button.

}  // namespace endscreen::sdl
