// x11-never-map READY-FILE: a window manager that takes every request to map a window and grants
// none, as a hung one would. Writes one line to READY-FILE once it manages the screen and one
// more for each window it was asked to map; runs until killed.
#include <X11/Xlib.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: x11-never-map READY-FILE\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("x11-never-map: cannot open the display\n", stderr);
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display),
               SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(display, False);
  std::FILE* log = std::fopen(argv[1], "w");
  if (log == nullptr) return 1;
  std::fputs("managing\n", log);
  std::fflush(log);
  for (;;) {
    XEvent event{};
    XNextEvent(display, &event);
    if (event.type == MapRequest) {
      std::fprintf(log, "map request 0x%lx\n", event.xmaprequest.window);
      std::fflush(log);
    }
  }
}
