/*
 * Finds out whether a Wayland compositor answers and announces a wl_seat, over a connection of its
 * own that is closed before returning. The registry listener sets a local flag during one round
 * trip, and the answer is chosen from it.
 */
#include "hosts/sdl/WaylandSeat.h"

#ifdef ENDSCREEN_SDL_WAYLAND
#include <wayland-client.h>

#include <cstring>
#endif

namespace endscreen::sdl {

#ifdef ENDSCREEN_SDL_WAYLAND

namespace {

void NoteGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  if (std::strcmp(interface, wl_seat_interface.name) == 0) *static_cast<bool*>(data) = true;
}

void NoteGlobalRemoved(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kRegistryListener = {NoteGlobal, NoteGlobalRemoved};

}  // namespace

WaylandOffer AskWaylandCompositor() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return WaylandOffer::NoCompositor;
  bool seat = false;
  wl_registry* registry = wl_display_get_registry(display);
  // Stands when no registry can be made or the round trip fails: a connection that breaks off
  // counts as no compositor.
  WaylandOffer offer = WaylandOffer::NoCompositor;
  if (registry != nullptr) {
    wl_registry_add_listener(registry, &kRegistryListener, &seat);
    // One round trip: every global has been announced when it returns.
    if (wl_display_roundtrip(display) >= 0)
      offer = seat ? WaylandOffer::Seat : WaylandOffer::NoSeat;
    wl_registry_destroy(registry);
  }
  wl_display_disconnect(display);
  return offer;
}

#else

WaylandOffer AskWaylandCompositor() { return WaylandOffer::NotAsked; }

#endif

}  // namespace endscreen::sdl
