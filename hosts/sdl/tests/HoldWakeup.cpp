// libhold-wakeup.so, preloaded into the window host by the end-to-end test: the worst order of
// the X server's work every time. SDL wakes its event wait by sending a ClientMessage to the
// window on a second X connection of its own. This library keeps that connection's requests in
// its buffer until the window has been destroyed on the main connection and the server has done
// so, and only then lets them go: the server then finds the message's window gone and answers
// with BadWindow on the second connection, which SDL reads when it closes that connection at the
// end of the run. When HOLD_WAKEUP_NOTE names a file, a line is written there each time a
// message was held back past a window's destruction, so that the test knows the order was forced
// (a key that comes while the host is not waiting for events sends no wake-up message).
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The connection that carried a wake-up message, and whether a flush of it is being held.
Display* g_wakeup_display = nullptr;
bool g_flush_held = false;

bool IsWakeUp(Display* display, const XEvent* event) {
  if (event->type != ClientMessage) return false;
  char* name = XGetAtomName(display, event->xclient.message_type);
  const bool wakeup = name != nullptr && std::strcmp(name, "_SDL_WAKEUP") == 0;
  if (name != nullptr) XFree(name);
  return wakeup;
}

}  // namespace

extern "C" {

Status XSendEvent(Display* display, Window window, Bool propagate, long mask, XEvent* event) {
  static const auto real = Next<Status (*)(Display*, Window, Bool, long, XEvent*)>("XSendEvent");
  // SDL sends nothing else on that connection: once it is known, no more asking the server.
  if (g_wakeup_display == nullptr && IsWakeUp(display, event)) g_wakeup_display = display;
  return real(display, window, propagate, mask, event);
}

int XFlush(Display* display) {
  static const auto real = Next<int (*)(Display*)>("XFlush");
  if (display != nullptr && display == g_wakeup_display) {
    g_flush_held = true;
    return 1;
  }
  return real(display);
}

int XDestroyWindow(Display* display, Window window) {
  static const auto real = Next<int (*)(Display*, Window)>("XDestroyWindow");
  static const auto flush = Next<int (*)(Display*)>("XFlush");
  const int result = real(display, window);
  if (g_flush_held && g_wakeup_display != nullptr && display != g_wakeup_display) {
    // The destruction done by the server first, then the held message sent.
    XSync(display, False);
    flush(g_wakeup_display);
    g_flush_held = false;
    const char* note = std::getenv("HOLD_WAKEUP_NOTE");
    if (note != nullptr && *note != '\0') {
      if (std::FILE* file = std::fopen(note, "a")) {
        std::fputs("held past the window's destruction\n", file);
        std::fclose(file);
      }
    }
  }
  return result;
}

}  // extern "C"
