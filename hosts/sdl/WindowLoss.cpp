#include "hosts/sdl/WindowLoss.h"

#include <SDL_syswm.h>
#include <unistd.h>

#include <cstdio>

#include "driver/Program.h"

namespace endscreen::sdl {

#ifdef ENDSCREEN_SDL_X11

namespace {

// Xlib calls its error handler with no context of ours: the handler found before ours lives
// here, one per process, as the connection does.
XErrorHandler g_previous_handler = nullptr;
bool g_watching = false;

int NoteWindowLoss(Display* display, XErrorEvent* error) {
  // The host has one window: a request failing for a window or drawable that is gone means it.
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    std::fflush(stdout);
    _exit(kStatusUserBreak);
  }
  return g_previous_handler != nullptr ? g_previous_handler(display, error) : 0;
}

}  // namespace

void WatchForWindowLoss() {
  if (g_watching) return;
  g_watching = true;
  g_previous_handler = XSetErrorHandler(NoteWindowLoss);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool IsWindowLoss(const SDL_Event& event, SDL_Window* window) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11 ||
      event.syswm.msg->msg.x11.event.type != DestroyNotify || window == nullptr) {
    return false;
  }
  // SDL destroys windows of its own (one it recreates for OpenGL, the hidden one that asked
  // OpenGL who draws): only the window shown now counts.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
         event.syswm.msg->msg.x11.event.xdestroywindow.window == info.info.x11.window;
}

#else

void WatchForWindowLoss() {}
bool IsWindowLoss(const SDL_Event&, SDL_Window*) { return false; }

#endif

}  // namespace endscreen::sdl
