// From SDL's keyboard events to the keystroke words that the PC keyboard BIOS hands out
// (interrupt 16h): scan code in the high byte, ASCII in the low one.
#pragma once

#include <SDL.h>

#include <optional>

#include "host/Host.h"

namespace endscreen::sdl {

// One key going down, as SDL reports it.
struct KeyPress {
  SDL_Scancode Scancode = SDL_SCANCODE_UNKNOWN;
  uint16_t Modifiers = KMOD_NONE;  // SDL_Keymod bits, lock states included
  // The key's meaning in the user's layout (SDL_Keycode), SDLK_UNKNOWN when not known.
  SDL_Keycode LayoutKey = SDLK_UNKNOWN;
  // The character the key typed in the user's layout (from the text input that came with it),
  // 0 when it typed nothing or something that is not plain printable ASCII.
  char Typed = 0;
};

// What a key press means to the program.
struct KeyMeaning {
  enum class Kind {
    None,        // the BIOS buffers nothing for it (modifiers, locks, Pause, Print Screen, ...)
    Keystroke,   // a keystroke word for the buffer
    Break,       // Ctrl-Break: the break hook, and keystroke 0x0000
    Fullscreen,  // Alt+Enter: kept by the host, never delivered
  };
  Kind What = Kind::None;
  KeystrokeWord Word = 0;
};

KeyMeaning TranslateKey(const KeyPress& press);

// A key that only changes how others are read (Shift, Ctrl, Alt, the locks): no answer to "press
// a key".
bool IsModifierOrLock(SDL_Scancode code);

// Alt+Enter (either Enter), which the host keeps for itself.
bool IsFullscreenKey(const SDL_KeyboardEvent& key);

}  // namespace endscreen::sdl
