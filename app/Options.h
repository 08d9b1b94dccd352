// The options of endscreen, in one table that both of its programs read: endscreen, which
// answers --help and --version and refuses what it does not know before it hands over, and
// endscreen-hosts, which runs the end screen where they say. An option for the window or the
// terminal is one more line of that table (Options.cpp) and a field here.
#pragma once

namespace endscreen {

struct LaunchChoice {
  enum class Where { Any, Window, Terminal };
  Where Host = Where::Any;  // Any: a window when a display answers, else the terminal
  bool Fullscreen = false;  // the window on the whole screen from the start
  // The window as a VGA monitor showed it; none given leaves it to ENDSCREEN_CRT. No effect on
  // the terminal, whose cells are not pixels.
  enum class Look { AsEnvironment, Scanlines, Soft };
  Look Crt = Look::AsEnvironment;
};

// Takes the command line into choice. True to go on; false when the process ends now with
// status: 0 after --help or --version (on standard output), 2 after an error (one line on
// standard error).
bool ParseLaunchOptions(int argc, char** argv, LaunchChoice& choice, int& status);

}  // namespace endscreen
