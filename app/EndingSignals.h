// The signals that end a run with status 255 from the first moment: the interrupt key, kill, the
// terminal going away, the quit key, and a reader that went away.
#pragma once

#include <signal.h>

#include <initializer_list>

namespace endscreen {

inline void EndingSignals(sigset_t& set) {
  sigemptyset(&set);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    sigaddset(&set, signal_number);
  }
}

}  // namespace endscreen
