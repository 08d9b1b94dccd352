#include "hosts/terminal/TtySession.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <initializer_list>

namespace endscreen {

namespace {

// Ctrl-\: the quit character, which the host reads as Ctrl-Break.
constexpr cc_t kBreakCharacter = 0x1C;

// What the signal handlers share with the session. A signal handler may touch only this, and only
// with async-signal-safe calls.
struct SignalShared {
  int tty = -1;
  termios saved{};
  bool have_saved = false;
  // The restore sequence in two buffers: the one a handler reads is never written. A new sequence
  // is copied into the other, and only then is that one published by its index, so a signal at
  // any moment sees a whole sequence, the old one or the new.
  char restore[2][160] = {};
  size_t restore_length[2] = {};
  volatile sig_atomic_t restore_shown = 0;
  int wake_read = -1;
  int wake_write = -1;
  volatile sig_atomic_t interrupt = 0;
  volatile sig_atomic_t quit = 0;
  volatile sig_atomic_t resize = 0;
  volatile sig_atomic_t stop = 0;
  volatile sig_atomic_t resumed = 0;
};
SignalShared g_signals;

void Wake() {
  const int saved_errno = errno;
  const char byte = 0;
  if (write(g_signals.wake_write, &byte, 1) < 0) {
    // The pipe is full: the host is awake already.
  }
  errno = saved_errno;
}

extern "C" void OnInterruptSignal(int) {
  g_signals.interrupt = 1;
  Wake();
}

extern "C" void OnQuitSignal(int) {
  g_signals.quit = 1;
  Wake();
}

extern "C" void OnResizeSignal(int) {
  g_signals.resize = 1;
  Wake();
}

extern "C" void OnStopSignal(int) {
  g_signals.stop = 1;
  Wake();
}

extern "C" void OnContinueSignal(int) {
  g_signals.resumed = 1;
  Wake();
}

// A crash: hand the terminal back (screen, modes and settings) with the sequence saved for this
// moment, then let the signal do what it would have done.
extern "C" void OnCrashSignal(int signal_number) {
  if (g_signals.tty >= 0) {
    // The descriptor is non-blocking and its queue may be full: wait for room this once.
    const int flags = fcntl(g_signals.tty, F_GETFL);
    if (flags >= 0) fcntl(g_signals.tty, F_SETFL, flags & ~O_NONBLOCK);
    const int shown = g_signals.restore_shown;
    std::atomic_signal_fence(std::memory_order_acquire);
    const char* restore = g_signals.restore[shown];
    const size_t length = g_signals.restore_length[shown];
    size_t done = 0;
    while (done < length) {
      const ssize_t written = write(g_signals.tty, restore + done, length - done);
      if (written > 0) {
        done += static_cast<size_t>(written);
      } else if (written < 0 && errno == EINTR) {
        continue;
      } else {
        break;  // nothing more can be done from here
      }
    }
    if (g_signals.have_saved) tcsetattr(g_signals.tty, TCSANOW, &g_signals.saved);
  }
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void Install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal_number, &action, nullptr);
}

bool TakeFlag(volatile sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}

// The settings the host runs the terminal with. Keys arrive byte by byte, unechoed and
// untranslated (Enter stays CR, Ctrl-S and Ctrl-Q are keys). ISIG stays on, so the interrupt key is
// still the operating system's interrupt. The quit key (Ctrl-\) becomes a byte, this host's
// Ctrl-Break, and Ctrl-Z a key. The descriptor is non-blocking, so VMIN and VTIME only keep a
// read from waiting for more than what is there.
termios RawSettings(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace

TtySession::TtySession(int tty) : tty_(tty) {
  g_signals.tty = tty_;
  have_saved_ = tcgetattr(tty_, &saved_) == 0;
  g_signals.saved = saved_;
  g_signals.have_saved = have_saved_;
  int wake[2];
  if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) == 0) {
    g_signals.wake_read = wake[0];
    g_signals.wake_write = wake[1];
  }
  // The operating system's interrupt: the terminal's interrupt key (through the line discipline),
  // kill, and the terminal going away. The handlers only note it; the host's loop acts on it.
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    Install(signal_number, OnInterruptSignal, SA_RESTART);
  }
  Install(SIGQUIT, OnQuitSignal, SA_RESTART);
  Install(SIGWINCH, OnResizeSignal, SA_RESTART);
  Install(SIGTSTP, OnStopSignal, SA_RESTART);
  Install(SIGCONT, OnContinueSignal, SA_RESTART);
  for (int signal_number : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
    Install(signal_number, OnCrashSignal, SA_RESETHAND | SA_NODEFER);
  }
  signal(SIGPIPE, SIG_IGN);
  // A launcher may have held these back until a host took them over: this one has.
  sigset_t taken;
  sigemptyset(&taken);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT}) {
    sigaddset(&taken, signal_number);
  }
  sigprocmask(SIG_UNBLOCK, &taken, nullptr);
  flags_ = fcntl(tty_, F_GETFL);
}

int TtySession::WakeDescriptor() const { return g_signals.wake_read; }

PendingSignals TtySession::TakeSignals(bool woken) {
  char drain[64];
  while (woken && read(g_signals.wake_read, drain, sizeof drain) > 0) {
  }
  PendingSignals pending;
  pending.Stop = TakeFlag(g_signals.stop);
  pending.Resumed = TakeFlag(g_signals.resumed);
  pending.Resize = TakeFlag(g_signals.resize);
  pending.Quit = TakeFlag(g_signals.quit);
  pending.Interrupt = TakeFlag(g_signals.interrupt);
  return pending;
}

void TtySession::RaiseInterrupt() {
  g_signals.interrupt = 1;
  Wake();
}

void TtySession::Take(bool keyboard_closed, bool picture) {
  if (flags_ >= 0) fcntl(tty_, F_SETFL, flags_ | O_NONBLOCK);
  Apply(keyboard_closed, picture);
}

void TtySession::Apply(bool keyboard_closed, bool picture) {
  if (!have_saved_) return;
  termios raw = RawSettings(saved_);
  // After the last key the line discipline raises the signals again: Ctrl-C as the interrupt,
  // Ctrl-\ as SIGQUIT, which is Ctrl-Break for the rest of the run.
  if (keyboard_closed) raw.c_cc[VQUIT] = kBreakCharacter;
  // The picture has no newlines to translate: without output processing the kernel copies each
  // frame through instead of looking at every byte of it.
  if (picture) raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // TCSANOW, not TCSAFLUSH: keys typed before the start are the program's to read.
  tcsetattr(tty_, TCSANOW, &raw);
}

void TtySession::GiveBack() {
  if (have_saved_) tcsetattr(tty_, TCSADRAIN, &saved_);
  if (flags_ >= 0) fcntl(tty_, F_SETFL, flags_);
}

void TtySession::RereadSettings() {
  if (have_saved_ && tcgetattr(tty_, &saved_) == 0) g_signals.saved = saved_;
}

void TtySession::SetRestoreSequence(const char* bytes, size_t length) {
  const int spare = 1 - g_signals.restore_shown;
  if (length > sizeof g_signals.restore[spare]) length = sizeof g_signals.restore[spare];
  std::memcpy(g_signals.restore[spare], bytes, length);
  g_signals.restore_length[spare] = length;
  // Neither the copy nor the length may be moved past the publication by the compiler: a handler
  // would then write the new length's worth of old bytes.
  std::atomic_signal_fence(std::memory_order_release);
  g_signals.restore_shown = spare;
}

const char* TtySession::RestoreSequence() const {
  return g_signals.restore[g_signals.restore_shown];
}
size_t TtySession::RestoreLength() const {
  return g_signals.restore_length[g_signals.restore_shown];
}

void TtySession::HoldBackgroundSignals(bool held) {
  sigset_t background;
  sigemptyset(&background);
  sigaddset(&background, SIGTTIN);
  sigaddset(&background, SIGTTOU);
  sigprocmask(held ? SIG_BLOCK : SIG_UNBLOCK, &background, nullptr);
}

void TtySession::StopHere() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  signal(SIGTSTP, SIG_DFL);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  // A process group no shell controls (orphaned) is not stopped: the signal is discarded and the
  // run goes straight on, as after a stop.
  raise(SIGTSTP);
  // Continued.
  Install(SIGTSTP, OnStopSignal, SA_RESTART);
  g_signals.resumed = 0;
}

}  // namespace endscreen
