// From the keyboard messages of Windows (WM_KEYDOWN, WM_SYSKEYDOWN, and the console's key events)
// to the keystroke words that the PC keyboard BIOS hands out (interrupt 16h): scan code in the high
// byte, ASCII in the low one. Plain C++ with no Windows header, so that the other hosts' tests can
// hold this host's translation beside theirs.
#pragma once

#include <stdint.h>

#include "host/Host.h"

namespace endscreen::windows {

// The few virtual-key codes the translation looks at (the values of the Windows API's VK_ names).
inline constexpr uint8_t kVirtualKeyCancel = 0x03;  // Ctrl+Break
inline constexpr uint8_t kVirtualKeyReturn = 0x0D;
inline constexpr uint8_t kVirtualKeyPause = 0x13;
inline constexpr uint8_t kVirtualKeyScrollLock = 0x91;

// One key going down, as Windows reports it.
struct KeyPress {
  uint8_t Scan = 0;        // the make code: bits 16-23 of the message's lParam
  bool Extended = false;   // sent with an E0 prefix: bit 24 of lParam
  uint8_t VirtualKey = 0;  // the message's wParam
  bool Shift = false;      // either Shift key held
  bool Ctrl = false;       // either Ctrl key held (AltGr holds the left one too)
  bool LeftAlt = false;    //
  bool RightAlt = false;   // AltGr on layouts that have it
  bool CapsLock = false;   // the lock states, on
  bool NumLock = false;    //
  // The character the key typed in the user's layout (the WM_CHAR that followed the key), 0 when it
  // typed nothing. UTF-16 surrogates count as a character outside code page 437.
  char32_t Typed = 0;
};

// What a key press means to the program.
struct KeyMeaning {
  enum class Kind {
    None,        // the BIOS buffers nothing for it (modifiers, locks, Pause, Print Screen, ...)
    Keystroke,   // a keystroke word for the buffer
    Break,       // Ctrl-Break: the break hook, and keystroke 0000h
    Fullscreen,  // Alt+Enter: kept by the host, never delivered
  };
  Kind What = Kind::None;
  KeystrokeWord Word = 0;
};

KeyMeaning TranslateKey(const KeyPress& press);

}  // namespace endscreen::windows
