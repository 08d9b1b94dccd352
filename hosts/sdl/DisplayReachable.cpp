#include <cstdlib>
#include <cstring>
#include <string>

#include "hosts/sdl/WaylandSeat.h"
#include "hosts/sdl/Window.h"
#include "hosts/sdl/WindowLoss.h"

namespace endscreen::sdl {

bool DisplayReachable(std::string& missing) {
  // SDL would turn SIGINT and SIGTERM into a quit event; the host handles them itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  const bool driver_chosen = chosen != nullptr && *chosen != '\0';
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool desktop_named =
      (display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0');
  if (!desktop_named && !driver_chosen) {
    missing = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
  }
  // The desktop named is the one tried: no falling back to another kind of display, nor to SDL's
  // stand-ins that show nothing to anyone (dummy, offscreen), which are taken only when asked for.
  bool wayland_named = wayland != nullptr && *wayland != '\0';
  const bool x11_named = display != nullptr && *display != '\0';
  // A Wayland compositor is asked first whether it has a seat: SDL would crash on one without.
  // Lacking it, X (XWayland, when DISPLAY is set) is the desktop; else there is none.
  std::string wayland_lacks;
  const bool wayland_wanted =
      driver_chosen ? std::strstr(chosen, "wayland") != nullptr : wayland_named;
  if (wayland_named && wayland_wanted) {
    const WaylandOffer offer = AskWaylandCompositor();
    if (offer == WaylandOffer::NoCompositor) {
      wayland_lacks =
          std::string("the Wayland display WAYLAND_DISPLAY=") + wayland + " does not answer";
    } else if (offer == WaylandOffer::NoSeat) {
      wayland_lacks = std::string("the Wayland compositor WAYLAND_DISPLAY=") + wayland +
                      " has no seat (no keyboard)";
    }
    if (!wayland_lacks.empty()) {
      if (driver_chosen || !x11_named) {
        missing = wayland_lacks;
        return false;
      }
      wayland_named = false;
    }
  }
  if (!driver_chosen) SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland_named ? "wayland,x11" : "x11");
  TakeOverDisplayErrors();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (!driver_chosen && !wayland_named) {
      missing = (wayland_lacks.empty() ? "" : wayland_lacks + ", and ") +
                "the X display DISPLAY=" + display + " does not answer (" + SDL_GetError() + ")";
    } else {
      missing = std::string("no display can be opened: ") + SDL_GetError();
    }
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver_chosen && driver != nullptr &&
      (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    missing = std::string("no display can be opened (only SDL's ") + driver + " driver)";
    return false;
  }
  return true;
}

}  // namespace endscreen::sdl
