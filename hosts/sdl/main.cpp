// endscreen: the end screen, on the best host this machine offers. No command line, no settings.
#include <cstdio>
#include <string>

#include "hosts/sdl/Window.h"
#include "hosts/terminal/Launch.h"

namespace {

// Chooses where the end screen runs and runs it there; the run ends the process itself. Returns
// only when no host can show it, with the status for that.
int RunOnAvailableHost() {
  std::string no_display;
  if (endscreen::sdl::DisplayReachable(no_display)) endscreen::sdl::RunInWindow();

  // No display, but a terminal: the end screen is drawn in it.
  if (endscreen::TerminalAvailable()) endscreen::RunInTerminal();

  std::fprintf(stderr, "endscreen: nowhere to show the end screen: %s, and there is no terminal\n",
               no_display.c_str());
  return 1;
}

}  // namespace

int main() { return RunOnAvailableHost(); }
