#include "hosts/sdl/WindowLoss.h"

#include <SDL_syswm.h>
#include <unistd.h>

#include <cstdio>

#include "driver/Program.h"

namespace endscreen::sdl {

#ifdef ENDSCREEN_SDL_X11

namespace {

// Xlib calls its error handlers with no context of ours: the handler found before ours and the
// window watched live here, one per process, as Xlib's handlers do.
XErrorHandler g_previous_handler = nullptr;
bool g_errors_taken = false;
bool g_watching = false;
SDL_Window* g_window = nullptr;

// The X window that shows the picture now (SDL may have replaced the first one for OpenGL); 0 when
// there is none.
unsigned long ShownWindowId() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (g_window == nullptr || SDL_GetWindowWMInfo(g_window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return 0;
  }
  return info.info.x11.window;
}

int NoteWindowLoss(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    // A request failing because the shown window is gone: the end of the run, as its close button.
    const unsigned long shown = ShownWindowId();
    if (shown != 0 && error->resourceid == shown) {
      std::fflush(stdout);
      _exit(kStatusUserBreak);
    }
    // Another window gone (one SDL replaced, another client's): nothing of ours is lost.
    return 0;
  }
  return g_previous_handler != nullptr ? g_previous_handler(display, error) : 0;
}

// Xlib ends the process after this returns; it never does. Called on the connection's own thread
// in the middle of an Xlib call: nothing of SDL's may be called, only what is safe there. The
// host leaves the terminal's settings as it found them between its calls, so there is nothing
// to put back but standard output's buffer.
int NoteDisplayLost(Display* display) {
  std::fflush(stdout);
  const char* name = display != nullptr ? XDisplayString(display) : nullptr;
  std::fprintf(stderr,
               "endscreen: the connection to the X display %s was lost; the window is gone\n",
               name != nullptr && *name != '\0' ? name : "(unnamed)");
  std::fflush(stderr);
  _exit(kStatusUserBreak);
}

}  // namespace

void TakeOverDisplayErrors() {
  if (g_errors_taken) return;  // a second time would chain through SDL's handler back to ours
  g_errors_taken = true;
  g_previous_handler = XSetErrorHandler(NoteWindowLoss);
  XSetIOErrorHandler(NoteDisplayLost);
}

void WatchForWindowLoss(SDL_Window* window) {
  g_window = window;
  if (g_watching) return;
  g_watching = true;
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

void TakeOverDisplayErrors() {}
void WatchForWindowLoss(SDL_Window*) {}
bool IsWindowLoss(const SDL_Event&, SDL_Window*) { return false; }

#endif

}  // namespace endscreen::sdl
