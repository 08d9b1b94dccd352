// endscreen: the end screen, on the best host this machine offers. No command line, no settings.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "hosts/sdl/Window.h"

namespace {

// True when the process has a controlling terminal to show the end screen on.
bool TerminalReachable() {
  const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) return false;
  close(terminal);
  return true;
}

// Chooses where the end screen runs and runs it there; the run ends the process itself. Returns
// only when no host can show it, with the status for that.
int RunOnAvailableHost() {
  std::string no_display;
  if (endscreen::sdl::DisplayReachable(no_display)) endscreen::sdl::RunInWindow();

  // ---- No display, but a terminal: the terminal host runs here. ----
  if (TerminalReachable()) {
    std::fprintf(stderr, "endscreen: no window: %s, and this build has no terminal host\n",
                 no_display.c_str());
    return 1;
  }

  std::fprintf(stderr, "endscreen: nowhere to show the end screen: %s, and there is no terminal\n",
               no_display.c_str());
  return 1;
}

}  // namespace

int main() { return RunOnAvailableHost(); }
