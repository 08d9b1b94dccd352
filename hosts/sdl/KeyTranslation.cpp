/*
 * Turns one SDL key press into a BIOS keystroke word, a break, a fullscreen request or nothing. A
 * table pairs physical keys with PC keys and is inverted at compile time, so a scan code leads
 * straight to that key's words for plain, Shift, Ctrl and Alt. TranslateKey settles the two
 * host-level combinations first, then picks a word by modifier and may replace its low byte with
 * the character of the user's layout. The two predicates at the end work from SDL's values alone
 * and need no table. Nothing here keeps state between calls.
 */
#include "hosts/sdl/KeyTranslation.h"

#include <array>

#include "hosts/common/PcKeyboard.h"

namespace endscreen::sdl {

namespace {

// The physical keys SDL names, as the keys of the PC keyboard; the words come from its table. The
// ISO keyboard's key beside Enter sends what the US key above Enter does.
struct KeyOfScancode {
  SDL_Scancode Scancode;
  PcKey Key;
};

constexpr KeyOfScancode kKeys[] = {
    {SDL_SCANCODE_ESCAPE, PcKey::Escape},
    {SDL_SCANCODE_1, PcKey::Digit1},
    {SDL_SCANCODE_2, PcKey::Digit2},
    {SDL_SCANCODE_3, PcKey::Digit3},
    {SDL_SCANCODE_4, PcKey::Digit4},
    {SDL_SCANCODE_5, PcKey::Digit5},
    {SDL_SCANCODE_6, PcKey::Digit6},
    {SDL_SCANCODE_7, PcKey::Digit7},
    {SDL_SCANCODE_8, PcKey::Digit8},
    {SDL_SCANCODE_9, PcKey::Digit9},
    {SDL_SCANCODE_0, PcKey::Digit0},
    {SDL_SCANCODE_MINUS, PcKey::Minus},
    {SDL_SCANCODE_EQUALS, PcKey::Equal},
    {SDL_SCANCODE_BACKSPACE, PcKey::Backspace},
    {SDL_SCANCODE_TAB, PcKey::Tab},
    {SDL_SCANCODE_Q, PcKey::KeyQ},
    {SDL_SCANCODE_W, PcKey::KeyW},
    {SDL_SCANCODE_E, PcKey::KeyE},
    {SDL_SCANCODE_R, PcKey::KeyR},
    {SDL_SCANCODE_T, PcKey::KeyT},
    {SDL_SCANCODE_Y, PcKey::KeyY},
    {SDL_SCANCODE_U, PcKey::KeyU},
    {SDL_SCANCODE_I, PcKey::KeyI},
    {SDL_SCANCODE_O, PcKey::KeyO},
    {SDL_SCANCODE_P, PcKey::KeyP},
    {SDL_SCANCODE_LEFTBRACKET, PcKey::BracketLeft},
    {SDL_SCANCODE_RIGHTBRACKET, PcKey::BracketRight},
    {SDL_SCANCODE_RETURN, PcKey::Enter},
    {SDL_SCANCODE_A, PcKey::KeyA},
    {SDL_SCANCODE_S, PcKey::KeyS},
    {SDL_SCANCODE_D, PcKey::KeyD},
    {SDL_SCANCODE_F, PcKey::KeyF},
    {SDL_SCANCODE_G, PcKey::KeyG},
    {SDL_SCANCODE_H, PcKey::KeyH},
    {SDL_SCANCODE_J, PcKey::KeyJ},
    {SDL_SCANCODE_K, PcKey::KeyK},
    {SDL_SCANCODE_L, PcKey::KeyL},
    {SDL_SCANCODE_SEMICOLON, PcKey::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, PcKey::Quote},
    {SDL_SCANCODE_GRAVE, PcKey::Backquote},
    {SDL_SCANCODE_BACKSLASH, PcKey::Backslash},
    {SDL_SCANCODE_NONUSHASH, PcKey::Backslash},
    {SDL_SCANCODE_Z, PcKey::KeyZ},
    {SDL_SCANCODE_X, PcKey::KeyX},
    {SDL_SCANCODE_C, PcKey::KeyC},
    {SDL_SCANCODE_V, PcKey::KeyV},
    {SDL_SCANCODE_B, PcKey::KeyB},
    {SDL_SCANCODE_N, PcKey::KeyN},
    {SDL_SCANCODE_M, PcKey::KeyM},
    {SDL_SCANCODE_COMMA, PcKey::Comma},
    {SDL_SCANCODE_PERIOD, PcKey::Period},
    {SDL_SCANCODE_SLASH, PcKey::Slash},
    {SDL_SCANCODE_SPACE, PcKey::Space},
    {SDL_SCANCODE_NONUSBACKSLASH, PcKey::IntlBackslash},
    {SDL_SCANCODE_F1, PcKey::F1},
    {SDL_SCANCODE_F2, PcKey::F2},
    {SDL_SCANCODE_F3, PcKey::F3},
    {SDL_SCANCODE_F4, PcKey::F4},
    {SDL_SCANCODE_F5, PcKey::F5},
    {SDL_SCANCODE_F6, PcKey::F6},
    {SDL_SCANCODE_F7, PcKey::F7},
    {SDL_SCANCODE_F8, PcKey::F8},
    {SDL_SCANCODE_F9, PcKey::F9},
    {SDL_SCANCODE_F10, PcKey::F10},
    {SDL_SCANCODE_F11, PcKey::F11},
    {SDL_SCANCODE_F12, PcKey::F12},
    {SDL_SCANCODE_INSERT, PcKey::Insert},
    {SDL_SCANCODE_HOME, PcKey::Home},
    {SDL_SCANCODE_PAGEUP, PcKey::PageUp},
    {SDL_SCANCODE_DELETE, PcKey::Delete},
    {SDL_SCANCODE_END, PcKey::End},
    {SDL_SCANCODE_PAGEDOWN, PcKey::PageDown},
    {SDL_SCANCODE_UP, PcKey::ArrowUp},
    {SDL_SCANCODE_LEFT, PcKey::ArrowLeft},
    {SDL_SCANCODE_DOWN, PcKey::ArrowDown},
    {SDL_SCANCODE_RIGHT, PcKey::ArrowRight},
    {SDL_SCANCODE_KP_7, PcKey::Numpad7},
    {SDL_SCANCODE_KP_8, PcKey::Numpad8},
    {SDL_SCANCODE_KP_9, PcKey::Numpad9},
    {SDL_SCANCODE_KP_4, PcKey::Numpad4},
    {SDL_SCANCODE_KP_5, PcKey::Numpad5},
    {SDL_SCANCODE_KP_6, PcKey::Numpad6},
    {SDL_SCANCODE_KP_1, PcKey::Numpad1},
    {SDL_SCANCODE_KP_2, PcKey::Numpad2},
    {SDL_SCANCODE_KP_3, PcKey::Numpad3},
    {SDL_SCANCODE_KP_0, PcKey::Numpad0},
    {SDL_SCANCODE_KP_PERIOD, PcKey::NumpadDecimal},
    {SDL_SCANCODE_KP_MINUS, PcKey::NumpadSubtract},
    {SDL_SCANCODE_KP_PLUS, PcKey::NumpadAdd},
    {SDL_SCANCODE_KP_MULTIPLY, PcKey::NumpadMultiply},
    {SDL_SCANCODE_KP_DIVIDE, PcKey::NumpadDivide},
    {SDL_SCANCODE_KP_ENTER, PcKey::NumpadEnter},
};

// The table indexed by scan code, built once at compile time.
constexpr auto kByScancode = [] {
  // Value-initialised, so a scan code absent from kKeys stays null, which TranslateKey reads as a
  // key that gives no keystroke.
  std::array<const PcKeyForms*, SDL_NUM_SCANCODES> table{};
  for (const KeyOfScancode& key : kKeys) table[key.Scancode] = &FormsOf(key.Key);
  return table;
}();

// Takes an int because layout key codes go far beyond a char: SDL's codes for keys without a
// character have a high bit set and fail the range test here.
bool Printable(int c) { return c >= 0x20 && c <= 0x7E; }

}  // namespace

KeyMeaning TranslateKey(const KeyPress& press) {
  const uint16_t mods = press.Modifiers;
  const bool ctrl = (mods & KMOD_CTRL) != 0;
  // AltGr that types a character is a layout's third level, not Alt.
  const bool alt = (mods & KMOD_LALT) != 0 || ((mods & KMOD_RALT) != 0 && press.Typed == 0);
  const bool shift = (mods & KMOD_SHIFT) != 0;

  // Has to come before the table lookup: neither Pause nor Scroll Lock is in kKeys, so both would
  // end as no keystroke.
  if (ctrl && !alt &&
      (press.Scancode == SDL_SCANCODE_PAUSE || press.Scancode == SDL_SCANCODE_SCROLLLOCK)) {
    return {KeyMeaning::Kind::Break, 0x0000};
  }
  // Also ahead of the lookup, since both Enter keys are in the table and would otherwise yield a
  // keystroke word.
  if (alt && (press.Scancode == SDL_SCANCODE_RETURN || press.Scancode == SDL_SCANCODE_KP_ENTER)) {
    return {KeyMeaning::Kind::Fullscreen, 0};
  }
  // Guards the array index below; a code outside SDL's range means no keystroke, like an unlisted
  // key.
  if (press.Scancode < 0 || press.Scancode >= SDL_NUM_SCANCODES) return {};
  const PcKeyForms* key = kByScancode[press.Scancode];
  if (key == nullptr) return {};

  // The keyboard BIOS looks at Alt first, then Ctrl, then Shift.
  uint16_t word;
  if (alt) {
    word = key->Alt;
  } else if (ctrl) {
    word = key->Ctrl;
    const SDL_Keycode k = press.LayoutKey;
    // Ctrl with a letter gives that letter's control code, wherever the layout puts it.
    if ((key->Class & kLetter) != 0 && k >= 'a' && k <= 'z') {
      // Only the low byte changes. With a layout that puts A on the physical Q key, Ctrl with that
      // key gives 0x61 - 0x60 = 0x01 beside Q's own scan code.
      word = PcWord(word >> 8, static_cast<unsigned>(k - 0x60));
    }
  } else {
    bool shifted = shift;
    // Caps Lock inverts Shift rather than adding to it, so Shift with Caps Lock on gives the
    // unshifted letter. Num Lock does the same for keypad keys on the next line.
    if ((key->Class & kLetter) != 0 && (mods & KMOD_CAPS) != 0) shifted = !shifted;
    if ((key->Class & kKeypad) != 0 && (mods & KMOD_NUM) != 0) shifted = !shifted;
    word = shifted ? key->Shift : key->Normal;
    if ((key->Class & kTyping) != 0) {
      // The character follows the user's layout; the scan code stays the physical key's.
      int typed = static_cast<unsigned char>(press.Typed);
      // Without typed text the layout's key code stands in, but not while Shift is held: that code
      // names the unshifted character, and the shifted one can't be derived from it except for
      // letters. Caps Lock is such a case: 'q' (0x71) becomes 0x71 - 0x20 = 0x51, 'Q'.
      if (typed == 0 && !shift && Printable(press.LayoutKey)) {
        typed = press.LayoutKey;
        if (shifted && typed >= 'a' && typed <= 'z') typed -= 0x20;
      }
      // When no printable character was found, the table's word stays as it is.
      if (Printable(typed)) word = PcWord(word >> 8, static_cast<unsigned>(typed));
    }
  }
  // A zero word marks a combination without a keystroke. Break also carries 0x0000 but has
  // returned above under its own kind, so the two are not confused.
  if (word == 0) return {};
  return {KeyMeaning::Kind::Keystroke, word};
}

// The range test relies on SDL numbering the left and right Ctrl, Shift, Alt and GUI keys
// consecutively, from LCTRL to RGUI.
bool IsModifierOrLock(SDL_Scancode code) {
  return (code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI) ||
         code == SDL_SCANCODE_CAPSLOCK || code == SDL_SCANCODE_NUMLOCKCLEAR ||
         code == SDL_SCANCODE_SCROLLLOCK || code == SDL_SCANCODE_MODE;
}

// Either Alt counts here, whatever the key typed, because the raw event carries no text to tell
// AltGr apart as TranslateKey does.
bool IsFullscreenKey(const SDL_KeyboardEvent& key) {
  const SDL_Scancode code = key.keysym.scancode;
  return (key.keysym.mod & KMOD_ALT) != 0 &&
         (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER);
}

}  // namespace endscreen::sdl
