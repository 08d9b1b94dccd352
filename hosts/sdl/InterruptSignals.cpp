#include "hosts/sdl/InterruptSignals.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "hosts/common/FrameClock.h"

namespace endscreen::sdl {

namespace {

// A signal handler reaches nothing but what lives for the whole process: the note is the one
// piece of the host's state that does.
volatile std::sig_atomic_t g_interrupt_raised = 0;
// Set until the first picture is shown: the handler then ends the process itself.
volatile std::sig_atomic_t g_end_at_once = 0;

// The status every interrupt ends the run with.
constexpr int kInterruptedStatus = 255;

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
static_assert(sizeof kInterruptSignals / sizeof kInterruptSignals[0] ==
                  InterruptSignals::kSignalCount,
              "one kept handler for each signal taken");

extern "C" void NoteInterrupt(int) {
  if (g_end_at_once != 0) _exit(kInterruptedStatus);
  g_interrupt_raised = 1;
}

extern "C" void OpeningTooLong(int) {
  constexpr char kSaid[] =
      "endscreen: the window was never shown: the window manager does not map it\n";
  const ssize_t written = write(STDERR_FILENO, kSaid, sizeof kSaid - 1);
  static_cast<void>(written);  // nothing more to tell on a failed write
  _exit(1);
}

}  // namespace

void InterruptSignals::WatchOpening(unsigned seconds) {
  struct sigaction action {};
  action.sa_handler = OpeningTooLong;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, &alarm_found_);
  watching_ = true;
  alarm(seconds);
}

void InterruptSignals::OpeningWatched() {
  if (!watching_) return;
  alarm(0);
  sigaction(SIGALRM, &alarm_found_, nullptr);
  watching_ = false;
}

void InterruptSignals::Install() {
  g_end_at_once = 1;
  struct sigaction action {};
  action.sa_handler = NoteInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(kInterruptSignals[i], &action, &found_[i]);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &pipe_found_);
}

void InterruptSignals::EndingAtOnceOver() { g_end_at_once = 0; }

void InterruptSignals::Restore() {
  g_end_at_once = 0;
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(kInterruptSignals[i], &found_[i], nullptr);
  }
  sigaction(SIGPIPE, &pipe_found_, nullptr);
}

bool InterruptSignals::Raised() const { return g_interrupt_raised != 0; }

void InterruptSignals::Clear() { g_interrupt_raised = 0; }

void InterruptSignals::SleepUntil(int64_t when) const {
  timespec until{};
  until.tv_sec = static_cast<time_t>(when / kNanosecondsPerSecond);
  until.tv_nsec = static_cast<long>(when % kNanosecondsPerSecond);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    if (Raised()) return;
  }
}

}  // namespace endscreen::sdl
