// What a Wayland compositor offers, asked before SDL's video starts on it: SDL 2's Wayland
// driver crashes while it starts on a compositor that has no input seat (a headless one), and a
// window nobody can type into could not end the wobble anyway.
#pragma once

namespace endscreen::sdl {

enum class WaylandOffer {
  NoCompositor,  // nothing answers at WAYLAND_DISPLAY
  NoSeat,        // a compositor, with no wl_seat
  Seat,          // a compositor with a wl_seat: SDL can run on it
  NotAsked,      // built without libwayland-client: SDL is left to find out
};

// Connects to the compositor WAYLAND_DISPLAY names, lists its globals once and disconnects.
WaylandOffer AskWaylandCompositor();

}  // namespace endscreen::sdl
