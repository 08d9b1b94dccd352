// The end screen in a desktop window: what the program's entry point needs to choose this host.
// No SDL type appears here.
#pragma once

#include <string>

namespace endscreen::sdl {

// True when a window can be opened on a desktop (X11 or Wayland). Otherwise false, with what is
// missing in `missing`, and nothing is left open.
bool DisplayReachable(std::string& missing);

// How the window starts, as the command line asks.
struct WindowOptions {
  bool Fullscreen = false;  // the whole screen from the start (Alt+Enter still toggles)
  // The monitor look: Crt asks for it (CrtSoft with the soft blend) over what ENDSCREEN_CRT says;
  // without Crt the variable decides.
  bool Crt = false;
  bool CrtSoft = false;
};

// Runs the end screen in a window; the process ends inside, with the run's status. Call it only
// after DisplayReachable has returned true.
[[noreturn]] void RunInWindow(const WindowOptions& options = {});

}  // namespace endscreen::sdl
