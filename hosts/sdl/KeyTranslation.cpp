#include "hosts/sdl/KeyTranslation.h"

#include <array>

namespace endscreen::sdl {

namespace {

// How a key's forms are chosen beyond Shift, Ctrl and Alt.
enum KeyClass : uint8_t {
  kPlain = 0,   // the table's forms as they are
  kTyping = 1,  // its normal and Shift forms type a printable character, which follows the layout
  kLetter = 2,  // a letter: Caps Lock swaps its normal and Shift forms
  kKeypad = 4,  // a keypad key with a cursor and a digit form: Num Lock swaps them
};

// The four forms of a key, as keystroke words; 0 where the BIOS buffers nothing for that form
// (the word 0x0000 itself belongs to Ctrl-Break alone). For the keypad the normal form is the
// cursor function, the Shift form the digit.
struct KeyForms {
  SDL_Scancode Scancode;
  uint16_t Normal, Shift, Ctrl, Alt;
  uint8_t Class;
};

constexpr uint16_t Word(uint8_t scan, uint8_t ascii = 0) {
  return static_cast<uint16_t>(scan << 8 | ascii);
}

constexpr KeyForms Letter(SDL_Scancode code, uint8_t scan, char lower) {
  const uint8_t l = static_cast<uint8_t>(lower);
  return {code,
          Word(scan, l),
          Word(scan, static_cast<uint8_t>(l - 0x20)),
          Word(scan, static_cast<uint8_t>(l - 0x60)),
          Word(scan),
          kTyping | kLetter};
}

constexpr KeyForms FunctionKey(SDL_Scancode code, uint8_t index) {
  // F1..F10: scan codes 3Bh..44h; the Shift, Ctrl and Alt forms run in blocks of ten from 54h,
  // 5Eh and 68h.
  return {code,
          Word(static_cast<uint8_t>(0x3B + index)),
          Word(static_cast<uint8_t>(0x54 + index)),
          Word(static_cast<uint8_t>(0x5E + index)),
          Word(static_cast<uint8_t>(0x68 + index)),
          kPlain};
}

// The US layout of the enhanced keyboard, as interrupt 16h reports it. The keys with an E0
// prefix (the grey cursor block, the keypad's Enter and slash) give ASCII 0 or the ASCII of
// the key they duplicate, as function 00h reports them.
constexpr KeyForms kKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x011B, 0x011B, 0x011B, 0x0100, kPlain},
    {SDL_SCANCODE_1, 0x0231, 0x0221, 0, 0x7800, kTyping},
    {SDL_SCANCODE_2, 0x0332, 0x0340, 0x0300, 0x7900, kTyping},
    {SDL_SCANCODE_3, 0x0433, 0x0423, 0, 0x7A00, kTyping},
    {SDL_SCANCODE_4, 0x0534, 0x0524, 0, 0x7B00, kTyping},
    {SDL_SCANCODE_5, 0x0635, 0x0625, 0, 0x7C00, kTyping},
    {SDL_SCANCODE_6, 0x0736, 0x075E, 0x071E, 0x7D00, kTyping},
    {SDL_SCANCODE_7, 0x0837, 0x0826, 0, 0x7E00, kTyping},
    {SDL_SCANCODE_8, 0x0938, 0x092A, 0, 0x7F00, kTyping},
    {SDL_SCANCODE_9, 0x0A39, 0x0A28, 0, 0x8000, kTyping},
    {SDL_SCANCODE_0, 0x0B30, 0x0B29, 0, 0x8100, kTyping},
    {SDL_SCANCODE_MINUS, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200, kTyping},
    {SDL_SCANCODE_EQUALS, 0x0D3D, 0x0D2B, 0, 0x8300, kTyping},
    {SDL_SCANCODE_BACKSPACE, 0x0E08, 0x0E08, 0x0E7F, 0x0E00, kPlain},
    {SDL_SCANCODE_TAB, 0x0F09, 0x0F00, 0x9400, 0xA500, kPlain},
    Letter(SDL_SCANCODE_Q, 0x10, 'q'),
    Letter(SDL_SCANCODE_W, 0x11, 'w'),
    Letter(SDL_SCANCODE_E, 0x12, 'e'),
    Letter(SDL_SCANCODE_R, 0x13, 'r'),
    Letter(SDL_SCANCODE_T, 0x14, 't'),
    Letter(SDL_SCANCODE_Y, 0x15, 'y'),
    Letter(SDL_SCANCODE_U, 0x16, 'u'),
    Letter(SDL_SCANCODE_I, 0x17, 'i'),
    Letter(SDL_SCANCODE_O, 0x18, 'o'),
    Letter(SDL_SCANCODE_P, 0x19, 'p'),
    {SDL_SCANCODE_LEFTBRACKET, 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00, kTyping},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00, kTyping},
    {SDL_SCANCODE_RETURN, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00, kPlain},
    Letter(SDL_SCANCODE_A, 0x1E, 'a'),
    Letter(SDL_SCANCODE_S, 0x1F, 's'),
    Letter(SDL_SCANCODE_D, 0x20, 'd'),
    Letter(SDL_SCANCODE_F, 0x21, 'f'),
    Letter(SDL_SCANCODE_G, 0x22, 'g'),
    Letter(SDL_SCANCODE_H, 0x23, 'h'),
    Letter(SDL_SCANCODE_J, 0x24, 'j'),
    Letter(SDL_SCANCODE_K, 0x25, 'k'),
    Letter(SDL_SCANCODE_L, 0x26, 'l'),
    {SDL_SCANCODE_SEMICOLON, 0x273B, 0x273A, 0, 0x2700, kTyping},
    {SDL_SCANCODE_APOSTROPHE, 0x2827, 0x2822, 0, 0x2800, kTyping},
    {SDL_SCANCODE_GRAVE, 0x2960, 0x297E, 0, 0x2900, kTyping},
    {SDL_SCANCODE_BACKSLASH, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00, kTyping},
    {SDL_SCANCODE_NONUSHASH, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00, kTyping},
    Letter(SDL_SCANCODE_Z, 0x2C, 'z'),
    Letter(SDL_SCANCODE_X, 0x2D, 'x'),
    Letter(SDL_SCANCODE_C, 0x2E, 'c'),
    Letter(SDL_SCANCODE_V, 0x2F, 'v'),
    Letter(SDL_SCANCODE_B, 0x30, 'b'),
    Letter(SDL_SCANCODE_N, 0x31, 'n'),
    Letter(SDL_SCANCODE_M, 0x32, 'm'),
    {SDL_SCANCODE_COMMA, 0x332C, 0x333C, 0, 0x3300, kTyping},
    {SDL_SCANCODE_PERIOD, 0x342E, 0x343E, 0, 0x3400, kTyping},
    {SDL_SCANCODE_SLASH, 0x352F, 0x353F, 0, 0x3500, kTyping},
    {SDL_SCANCODE_SPACE, 0x3920, 0x3920, 0x3920, 0x3920, kTyping},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x565C, 0x567C, 0, 0, kTyping},
    FunctionKey(SDL_SCANCODE_F1, 0),
    FunctionKey(SDL_SCANCODE_F2, 1),
    FunctionKey(SDL_SCANCODE_F3, 2),
    FunctionKey(SDL_SCANCODE_F4, 3),
    FunctionKey(SDL_SCANCODE_F5, 4),
    FunctionKey(SDL_SCANCODE_F6, 5),
    FunctionKey(SDL_SCANCODE_F7, 6),
    FunctionKey(SDL_SCANCODE_F8, 7),
    FunctionKey(SDL_SCANCODE_F9, 8),
    FunctionKey(SDL_SCANCODE_F10, 9),
    {SDL_SCANCODE_F11, 0x8500, 0x8700, 0x8900, 0x8B00, kPlain},
    {SDL_SCANCODE_F12, 0x8600, 0x8800, 0x8A00, 0x8C00, kPlain},
    // The grey cursor and editing block.
    {SDL_SCANCODE_INSERT, 0x5200, 0x5200, 0x9200, 0xA200, kPlain},
    {SDL_SCANCODE_HOME, 0x4700, 0x4700, 0x7700, 0x9700, kPlain},
    {SDL_SCANCODE_PAGEUP, 0x4900, 0x4900, 0x8400, 0x9900, kPlain},
    {SDL_SCANCODE_DELETE, 0x5300, 0x5300, 0x9300, 0xA300, kPlain},
    {SDL_SCANCODE_END, 0x4F00, 0x4F00, 0x7500, 0x9F00, kPlain},
    {SDL_SCANCODE_PAGEDOWN, 0x5100, 0x5100, 0x7600, 0xA100, kPlain},
    {SDL_SCANCODE_UP, 0x4800, 0x4800, 0x8D00, 0x9800, kPlain},
    {SDL_SCANCODE_LEFT, 0x4B00, 0x4B00, 0x7300, 0x9B00, kPlain},
    {SDL_SCANCODE_DOWN, 0x5000, 0x5000, 0x9100, 0xA000, kPlain},
    {SDL_SCANCODE_RIGHT, 0x4D00, 0x4D00, 0x7400, 0x9D00, kPlain},
    // The keypad. Alt with a keypad digit composes a character code on a PC and buffers
    // nothing by itself.
    {SDL_SCANCODE_KP_7, 0x4700, 0x4737, 0x7700, 0, kKeypad},
    {SDL_SCANCODE_KP_8, 0x4800, 0x4838, 0x8D00, 0, kKeypad},
    {SDL_SCANCODE_KP_9, 0x4900, 0x4939, 0x8400, 0, kKeypad},
    {SDL_SCANCODE_KP_4, 0x4B00, 0x4B34, 0x7300, 0, kKeypad},
    {SDL_SCANCODE_KP_5, 0x4C00, 0x4C35, 0x8F00, 0, kKeypad},
    {SDL_SCANCODE_KP_6, 0x4D00, 0x4D36, 0x7400, 0, kKeypad},
    {SDL_SCANCODE_KP_1, 0x4F00, 0x4F31, 0x7500, 0, kKeypad},
    {SDL_SCANCODE_KP_2, 0x5000, 0x5032, 0x9100, 0, kKeypad},
    {SDL_SCANCODE_KP_3, 0x5100, 0x5133, 0x7600, 0, kKeypad},
    {SDL_SCANCODE_KP_0, 0x5200, 0x5230, 0x9200, 0, kKeypad},
    {SDL_SCANCODE_KP_PERIOD, 0x5300, 0x532E, 0x9300, 0, kKeypad},
    {SDL_SCANCODE_KP_MINUS, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00, kPlain},
    {SDL_SCANCODE_KP_PLUS, 0x4E2B, 0x4E2B, 0x9000, 0x4E00, kPlain},
    {SDL_SCANCODE_KP_MULTIPLY, 0x372A, 0x372A, 0x9600, 0x3700, kPlain},
    {SDL_SCANCODE_KP_DIVIDE, 0x352F, 0x352F, 0x9500, 0xA400, kPlain},
    {SDL_SCANCODE_KP_ENTER, 0x1C0D, 0x1C0D, 0x1C0A, 0xA600, kPlain},
};

// The table indexed by scan code, built once at compile time.
constexpr auto kByScancode = [] {
  std::array<const KeyForms*, SDL_NUM_SCANCODES> table{};
  for (const KeyForms& key : kKeys) table[key.Scancode] = &key;
  return table;
}();

bool Printable(int c) { return c >= 0x20 && c <= 0x7E; }

}  // namespace

KeyMeaning TranslateKey(const KeyPress& press) {
  const uint16_t mods = press.Modifiers;
  const bool ctrl = (mods & KMOD_CTRL) != 0;
  // AltGr that types a character is a layout's third level, not Alt.
  const bool alt = (mods & KMOD_LALT) != 0 || ((mods & KMOD_RALT) != 0 && press.Typed == 0);
  const bool shift = (mods & KMOD_SHIFT) != 0;

  if (ctrl && !alt &&
      (press.Scancode == SDL_SCANCODE_PAUSE || press.Scancode == SDL_SCANCODE_SCROLLLOCK)) {
    return {KeyMeaning::Kind::Break, 0x0000};
  }
  if (alt && (press.Scancode == SDL_SCANCODE_RETURN || press.Scancode == SDL_SCANCODE_KP_ENTER)) {
    return {KeyMeaning::Kind::Fullscreen, 0};
  }
  if (press.Scancode < 0 || press.Scancode >= SDL_NUM_SCANCODES) return {};
  const KeyForms* key = kByScancode[press.Scancode];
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
      word = Word(static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(k - 0x60));
    }
  } else {
    bool shifted = shift;
    if ((key->Class & kLetter) != 0 && (mods & KMOD_CAPS) != 0) shifted = !shifted;
    if ((key->Class & kKeypad) != 0 && (mods & KMOD_NUM) != 0) shifted = !shifted;
    word = shifted ? key->Shift : key->Normal;
    if ((key->Class & kTyping) != 0) {
      // The character follows the user's layout; the scan code stays the physical key's.
      int typed = static_cast<unsigned char>(press.Typed);
      if (typed == 0 && !shift && Printable(press.LayoutKey)) {
        typed = press.LayoutKey;
        if (shifted && typed >= 'a' && typed <= 'z') typed -= 0x20;
      }
      if (Printable(typed))
        word = Word(static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(typed));
    }
  }
  if (word == 0) return {};
  return {KeyMeaning::Kind::Keystroke, word};
}

}  // namespace endscreen::sdl
