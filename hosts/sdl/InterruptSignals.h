// The operating system's interrupts as the window host takes them: SIGINT, SIGTERM, SIGHUP and
// the quit key's SIGQUIT are only noted by their handler, and the event pump ends the run on the
// note, with the terminal's settings put back. SIGPIPE is ignored: a reader of standard output
// that went away makes the write fail, not the run end, so the status stays the program's.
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

  // An interrupt came since the last Clear.
  bool Raised() const;
  void Clear();

  // Sleeps until the monotonic clock reads `when`; an interrupt cuts it short.
  void SleepUntil(int64_t when) const;

  static constexpr int kSignalCount = 4;  // SIGINT, SIGTERM, SIGHUP, SIGQUIT

 private:
  struct sigaction found_[kSignalCount] = {};
  struct sigaction pipe_found_ = {};
};

}  // namespace endscreen::sdl
