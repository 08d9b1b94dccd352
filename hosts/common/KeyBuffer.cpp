/*
 * Keeps keystrokes in a ring located by its oldest slot and a count, and sends both events to a
 * hook or a held flag.
 */
#include "hosts/common/KeyBuffer.h"

namespace endscreen {

bool KeyBuffer::Type(KeystrokeWord word) {
  if (count_ == kCapacity) return false;
  // Wraps past the end: with first_ 13 and count_ 4, the word lands in slot 17 % 15 = 2.
  ring_[(first_ + count_) % kCapacity] = word;
  ++count_;
  return true;
}

KeystrokeWord KeyBuffer::Take() {
  if (count_ == 0) return 0x0000;
  const KeystrokeWord word = ring_[first_];
  first_ = (first_ + 1) % kCapacity;
  --count_;
  return word;
}

void KeyBuffer::PressBreak() {
  Type(0x0000);
  if (break_hook_.Handler == nullptr) {
    // A flag, not a count: several breaks before installation arrive as one.
    break_held_ = true;
    return;
  }
  break_hook_.Handler(break_hook_.Context);
}

bool KeyBuffer::RaiseInterrupt() {
  if (interrupt_hook_.Handler == nullptr) {
    interrupt_held_ = true;
    return false;
  }
  interrupt_hook_.Handler(interrupt_hook_.Context);
  return true;
}

void KeyBuffer::HookBreak(Hook hook) {
  break_hook_ = hook;
  if (hook.Handler == nullptr || !break_held_) return;
  // Cleared before the call, so that a hook which presses Break again is not lost.
  break_held_ = false;
  hook.Handler(hook.Context);
}

void KeyBuffer::HookInterrupt(Hook hook) {
  interrupt_hook_ = hook;
  // Uninstalling leaves a held interrupt waiting for the next handler.
  if (hook.Handler == nullptr || !interrupt_held_) return;
  interrupt_held_ = false;
  hook.Handler(hook.Context);
}

}  // namespace endscreen
