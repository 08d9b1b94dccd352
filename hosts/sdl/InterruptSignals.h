// The operating system's interrupts as the window host takes them: SIGINT, SIGTERM, SIGHUP and
// the quit key's SIGQUIT are only noted by their handler, and the event pump ends the run on the
// note, with the terminal's settings put back. SIGPIPE is ignored: a reader of standard output
// that went away makes the write fail, not the run end, so the status stays the program's.
// Until the first picture is shown (EndingAtOnce), an interrupt ends the process in its handler
// with 255: nothing is on the screen nor changed in the terminal yet, and opening the window can
// block inside the windowing library (a window manager slow to map it) where no loop reads the
// note.
#pragma once

#include <signal.h>

#include <cstdint>

namespace endscreen::sdl {

class InterruptSignals {
 public:
  // Installs the handlers and keeps those found, for Restore.
  void Install();
  // Puts back the handlers found by Install.
  void Restore();

  // From now on an interrupt is only noted; until this is called it ends the process at once.
  void EndingAtOnceOver();

  // A window manager that never maps the window would leave the windowing library waiting for
  // ever: from WatchOpening until OpeningWatched, after `seconds` the process ends with one line
  // on standard error and status 1 (nothing shown yet, nothing to put back).
  void WatchOpening(unsigned seconds);
  void OpeningWatched();

  // An interrupt came since the last Clear.
  bool Raised() const;
  void Clear();

  // Sleeps until the monotonic clock reads `when`; an interrupt cuts it short.
  void SleepUntil(int64_t when) const;

  static constexpr int kSignalCount = 4;  // SIGINT, SIGTERM, SIGHUP, SIGQUIT

 private:
  struct sigaction found_[kSignalCount] = {};
  struct sigaction pipe_found_ = {};
  struct sigaction alarm_found_ = {};
  bool watching_ = false;
};

}  // namespace endscreen::sdl
