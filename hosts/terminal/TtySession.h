// The terminal as a session of the host's: its settings (raw input while the end screen runs),
// the signals that reach the process (the interrupt, quit, a new size, a stop and a continue, a
// crash) and job control. Every way the process ends hands the terminal back as it was found:
// the settings, and the bytes that undo what the host turned on (the alternate screen, hidden
// cursor, keyboard and paste modes), which a crash writes from its signal handler.
#pragma once

#include <termios.h>

#include <cstddef>

namespace endscreen {

// Signals noted by the handlers, for the host's loop to act on.
struct PendingSignals {
  bool Interrupt = false;  // SIGINT, SIGTERM, SIGHUP
  bool Quit = false;       // SIGQUIT
  bool Resize = false;     // SIGWINCH
  bool Stop = false;       // SIGTSTP
  bool Resumed = false;    // SIGCONT
};

class TtySession {
 public:
  // Takes over the terminal open on tty: the signal handlers, raw input, a non-blocking
  // descriptor. One session per process (the handlers are the process's).
  explicit TtySession(int tty);
  TtySession(const TtySession&) = delete;
  TtySession& operator=(const TtySession&) = delete;

  int Tty() const { return tty_; }
  // The descriptor that becomes readable when a signal has come.
  int WakeDescriptor() const;
  // Takes the signals noted since the last call, emptying the wake-up pipe first when poll has
  // found it readable.
  PendingSignals TakeSignals(bool woken);
  // Notes the operating system's interrupt as if its signal had come (the terminal has gone).
  static void RaiseInterrupt();

  // The raw settings for where the run is: after the last key the line discipline raises the
  // signals again; while the picture is up there is no output processing.
  void Apply(bool keyboard_closed, bool picture);
  // The settings and the descriptor as they were found.
  void GiveBack();
  // After a stop of the host's own: the settings the shell left are the ones to hand back.
  void RereadSettings();
  // Raw mode and the non-blocking descriptor again (after a stop).
  void Take(bool keyboard_closed, bool picture);

  // What a crash writes to the terminal before the process ends by its signal.
  void SetRestoreSequence(const char* bytes, size_t length);
  const char* RestoreSequence() const;
  size_t RestoreLength() const;

  // Stops the process as SIGTSTP would, once the terminal is handed back; returns when continued
  // (at once in a process group no shell controls, where the kernel discards the stop).
  void StopHere();
  // Blocks (true) or unblocks SIGTTIN and SIGTTOU while the terminal is handed back, so that a
  // shell that has taken it already does not stop the hand-back half-way.
  static void HoldBackgroundSignals(bool held);

 private:
  int tty_;
  int flags_ = 0;
  termios saved_{};
  bool have_saved_ = false;
};

}  // namespace endscreen
