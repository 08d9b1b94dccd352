// The PC keyboard BIOS's buffer and the two asynchronous events a user can raise: Ctrl-Break and
// the operating system's interrupt (Ctrl-C at a terminal, a signal, the window's close button).
//
// The BIOS keeps keystrokes in a ring of 16 words of which 15 can be in use (one slot tells a full
// ring from an empty one); a keystroke typed into a full ring is dropped while the PC beeps.
// Ctrl-Break buffers the word 0000h like any keystroke and then calls the break vector.
//
// An event that comes before its hook is installed is held, one of each kind, and delivered the
// moment a hook is installed: the program installs its hooks early in its start-up, and a break or
// an interrupt pressed during the start-up must still reach it. Every host behaves this way.
//
// Not thread- or signal-safe by itself: a host that learns of an event in a signal handler or on
// another thread sets a flag there and feeds the buffer from its own loop. Freestanding, so that
// the browser's module can use it.
#pragma once

#include <stdint.h>

#include "host/Host.h"

namespace endscreen {

class KeyBuffer {
 public:
  static constexpr int kCapacity = 15;

  // A keystroke typed: false when the ring was full and the keystroke is dropped.
  bool Type(KeystrokeWord word);
  // Ctrl-Break: 0000h buffered (unless the ring is full), then the break hook called, or the
  // break held until a hook is installed.
  void PressBreak();
  // The operating system's interrupt: the hook called, or the interrupt held until a hook is
  // installed. True when a hook took it.
  bool RaiseInterrupt();

  bool Waiting() const { return count_ != 0; }
  int Count() const { return count_; }
  // The oldest keystroke, removed; 0000h when none is waiting (the caller checks Waiting first).
  KeystrokeWord Take();

  // A hook with no handler uninstalls the hook. Installing one delivers a held event to it.
  void HookBreak(Hook hook);
  void HookInterrupt(Hook hook);
  bool BreakHeld() const { return break_held_; }
  bool InterruptHeld() const { return interrupt_held_; }

 private:
  KeystrokeWord ring_[kCapacity] = {};
  int first_ = 0;  // slot of the oldest keystroke
  int count_ = 0;
  Hook break_hook_{};
  Hook interrupt_hook_{};
  bool break_held_ = false;
  bool interrupt_held_ = false;
};

}  // namespace endscreen
