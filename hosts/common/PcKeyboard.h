// The PC keyboard as its BIOS reports it (interrupt 16h): for each key of the enhanced keyboard's
// US layout, its scan code and the keystroke word (scan code << 8 | ASCII) it gives alone, with
// Shift, with Ctrl and with Alt. The BIOS looks at Alt first, then Ctrl, then Shift.
//
// Every host turns its own key events into these words through this one table: the window (SDL's
// scan codes), the terminal (the bytes a terminal sends) and the page (KeyboardEvent.code, whose
// names the table uses for its keys; the page's table is generated from this one at build time).
#pragma once

#include <stdint.h>

#include "host/Host.h"

namespace endscreen {

enum class PcKey : uint8_t {
  Escape,
  Digit1,
  Digit2,
  Digit3,
  Digit4,
  Digit5,
  Digit6,
  Digit7,
  Digit8,
  Digit9,
  Digit0,
  Minus,
  Equal,
  Backspace,
  Tab,
  KeyQ,
  KeyW,
  KeyE,
  KeyR,
  KeyT,
  KeyY,
  KeyU,
  KeyI,
  KeyO,
  KeyP,
  BracketLeft,
  BracketRight,
  Enter,
  KeyA,
  KeyS,
  KeyD,
  KeyF,
  KeyG,
  KeyH,
  KeyJ,
  KeyK,
  KeyL,
  Semicolon,
  Quote,
  Backquote,
  Backslash,
  KeyZ,
  KeyX,
  KeyC,
  KeyV,
  KeyB,
  KeyN,
  KeyM,
  Comma,
  Period,
  Slash,
  Space,
  IntlBackslash,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Insert,
  Home,
  PageUp,
  Delete,
  End,
  PageDown,
  ArrowUp,
  ArrowLeft,
  ArrowDown,
  ArrowRight,
  Numpad7,
  Numpad8,
  Numpad9,
  Numpad4,
  Numpad5,
  Numpad6,
  Numpad1,
  Numpad2,
  Numpad3,
  Numpad0,
  NumpadDecimal,
  NumpadSubtract,
  NumpadAdd,
  NumpadMultiply,
  NumpadDivide,
  NumpadEnter,
  kCount
};

// How a key's forms are chosen beyond Shift, Ctrl and Alt.
enum PcKeyClass : uint8_t {
  kPlain = 0,   // the forms as they are
  kTyping = 1,  // the normal and Shift forms type a printable character, which follows the layout
  kLetter = 2,  // a letter: Caps Lock swaps its normal and Shift forms; Ctrl gives its control code
  kKeypad = 4,  // a keypad key with a cursor and a digit form: Num Lock swaps them
  kGrey = 8,    // sent with an E0 prefix: the grey cursor block, the keypad's Enter and slash
};

// A key's forms as keystroke words; 0 where the BIOS buffers nothing for that form (the word 0000h
// itself belongs to Ctrl-Break alone). For the keypad the normal form is the cursor function, the
// Shift form the digit. The grey keys give ASCII 0 or the ASCII of the key they duplicate, as
// function 00h reports them.
// The fields are in the order the table below is read in; packing them tighter would save eight
// bytes a key and make the table harder to check against the keyboard's.
struct PcKeyForms {  // NOLINT(clang-analyzer-optin.performance.Padding)
  PcKey Key;
  const char* Name;  // the key's KeyboardEvent.code
  uint8_t Scan;      // the make code the keyboard sends (after E0 for the grey keys)
  KeystrokeWord Normal, Shift, Ctrl, Alt;
  uint8_t Class;
};

constexpr KeystrokeWord PcWord(unsigned scan, unsigned ascii = 0) {
  return static_cast<KeystrokeWord>((scan & 0xFF) << 8 | (ascii & 0xFF));
}

constexpr PcKeyForms PcLetterKey(PcKey key, const char* name, uint8_t scan, char lower) {
  const auto l = static_cast<unsigned>(static_cast<unsigned char>(lower));
  return {key,
          name,
          scan,
          PcWord(scan, l),
          PcWord(scan, l - 0x20),
          PcWord(scan, l - 0x60),
          PcWord(scan),
          kTyping | kLetter};
}

constexpr PcKeyForms PcFunctionKey(PcKey key, const char* name, unsigned index) {
  return {key,
          name,
          static_cast<uint8_t>(0x3B + index),
          PcWord(0x3B + index),
          PcWord(0x54 + index),
          PcWord(0x5E + index),
          PcWord(0x68 + index),
          kPlain};
}

// In the order of PcKey.
inline constexpr PcKeyForms kPcKeys[] = {
    {PcKey::Escape, "Escape", 0x01, 0x011B, 0x011B, 0x011B, 0x0100, kPlain},
    {PcKey::Digit1, "Digit1", 0x02, 0x0231, 0x0221, 0x0000, 0x7800, kTyping},
    {PcKey::Digit2, "Digit2", 0x03, 0x0332, 0x0340, 0x0300, 0x7900, kTyping},
    {PcKey::Digit3, "Digit3", 0x04, 0x0433, 0x0423, 0x0000, 0x7A00, kTyping},
    {PcKey::Digit4, "Digit4", 0x05, 0x0534, 0x0524, 0x0000, 0x7B00, kTyping},
    {PcKey::Digit5, "Digit5", 0x06, 0x0635, 0x0625, 0x0000, 0x7C00, kTyping},
    {PcKey::Digit6, "Digit6", 0x07, 0x0736, 0x075E, 0x071E, 0x7D00, kTyping},
    {PcKey::Digit7, "Digit7", 0x08, 0x0837, 0x0826, 0x0000, 0x7E00, kTyping},
    {PcKey::Digit8, "Digit8", 0x09, 0x0938, 0x092A, 0x0000, 0x7F00, kTyping},
    {PcKey::Digit9, "Digit9", 0x0A, 0x0A39, 0x0A28, 0x0000, 0x8000, kTyping},
    {PcKey::Digit0, "Digit0", 0x0B, 0x0B30, 0x0B29, 0x0000, 0x8100, kTyping},
    {PcKey::Minus, "Minus", 0x0C, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200, kTyping},
    {PcKey::Equal, "Equal", 0x0D, 0x0D3D, 0x0D2B, 0x0000, 0x8300, kTyping},
    {PcKey::Backspace, "Backspace", 0x0E, 0x0E08, 0x0E08, 0x0E7F, 0x0E00, kPlain},
    {PcKey::Tab, "Tab", 0x0F, 0x0F09, 0x0F00, 0x9400, 0xA500, kPlain},
    PcLetterKey(PcKey::KeyQ, "KeyQ", 0x10, 'q'),
    PcLetterKey(PcKey::KeyW, "KeyW", 0x11, 'w'),
    PcLetterKey(PcKey::KeyE, "KeyE", 0x12, 'e'),
    PcLetterKey(PcKey::KeyR, "KeyR", 0x13, 'r'),
    PcLetterKey(PcKey::KeyT, "KeyT", 0x14, 't'),
    PcLetterKey(PcKey::KeyY, "KeyY", 0x15, 'y'),
    PcLetterKey(PcKey::KeyU, "KeyU", 0x16, 'u'),
    PcLetterKey(PcKey::KeyI, "KeyI", 0x17, 'i'),
    PcLetterKey(PcKey::KeyO, "KeyO", 0x18, 'o'),
    PcLetterKey(PcKey::KeyP, "KeyP", 0x19, 'p'),
    {PcKey::BracketLeft, "BracketLeft", 0x1A, 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00, kTyping},
    {PcKey::BracketRight, "BracketRight", 0x1B, 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00, kTyping},
    {PcKey::Enter, "Enter", 0x1C, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00, kPlain},
    PcLetterKey(PcKey::KeyA, "KeyA", 0x1E, 'a'),
    PcLetterKey(PcKey::KeyS, "KeyS", 0x1F, 's'),
    PcLetterKey(PcKey::KeyD, "KeyD", 0x20, 'd'),
    PcLetterKey(PcKey::KeyF, "KeyF", 0x21, 'f'),
    PcLetterKey(PcKey::KeyG, "KeyG", 0x22, 'g'),
    PcLetterKey(PcKey::KeyH, "KeyH", 0x23, 'h'),
    PcLetterKey(PcKey::KeyJ, "KeyJ", 0x24, 'j'),
    PcLetterKey(PcKey::KeyK, "KeyK", 0x25, 'k'),
    PcLetterKey(PcKey::KeyL, "KeyL", 0x26, 'l'),
    {PcKey::Semicolon, "Semicolon", 0x27, 0x273B, 0x273A, 0x0000, 0x2700, kTyping},
    {PcKey::Quote, "Quote", 0x28, 0x2827, 0x2822, 0x0000, 0x2800, kTyping},
    {PcKey::Backquote, "Backquote", 0x29, 0x2960, 0x297E, 0x0000, 0x2900, kTyping},
    {PcKey::Backslash, "Backslash", 0x2B, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00, kTyping},
    PcLetterKey(PcKey::KeyZ, "KeyZ", 0x2C, 'z'),
    PcLetterKey(PcKey::KeyX, "KeyX", 0x2D, 'x'),
    PcLetterKey(PcKey::KeyC, "KeyC", 0x2E, 'c'),
    PcLetterKey(PcKey::KeyV, "KeyV", 0x2F, 'v'),
    PcLetterKey(PcKey::KeyB, "KeyB", 0x30, 'b'),
    PcLetterKey(PcKey::KeyN, "KeyN", 0x31, 'n'),
    PcLetterKey(PcKey::KeyM, "KeyM", 0x32, 'm'),
    {PcKey::Comma, "Comma", 0x33, 0x332C, 0x333C, 0x0000, 0x3300, kTyping},
    {PcKey::Period, "Period", 0x34, 0x342E, 0x343E, 0x0000, 0x3400, kTyping},
    {PcKey::Slash, "Slash", 0x35, 0x352F, 0x353F, 0x0000, 0x3500, kTyping},
    {PcKey::Space, "Space", 0x39, 0x3920, 0x3920, 0x3920, 0x3920, kTyping},
    {PcKey::IntlBackslash, "IntlBackslash", 0x56, 0x565C, 0x567C, 0x0000, 0x0000, kTyping},
    // F1..F10: scan codes 3Bh..44h; the Shift, Ctrl and Alt forms run in blocks of ten from 54h,
    // 5Eh and 68h. F11 and F12 came with the enhanced keyboard and have words of their own.
    PcFunctionKey(PcKey::F1, "F1", 0),
    PcFunctionKey(PcKey::F2, "F2", 1),
    PcFunctionKey(PcKey::F3, "F3", 2),
    PcFunctionKey(PcKey::F4, "F4", 3),
    PcFunctionKey(PcKey::F5, "F5", 4),
    PcFunctionKey(PcKey::F6, "F6", 5),
    PcFunctionKey(PcKey::F7, "F7", 6),
    PcFunctionKey(PcKey::F8, "F8", 7),
    PcFunctionKey(PcKey::F9, "F9", 8),
    PcFunctionKey(PcKey::F10, "F10", 9),
    {PcKey::F11, "F11", 0x57, 0x8500, 0x8700, 0x8900, 0x8B00, kPlain},
    {PcKey::F12, "F12", 0x58, 0x8600, 0x8800, 0x8A00, 0x8C00, kPlain},
    // The grey cursor and editing block, duplicates of the keypad's with an E0 prefix.
    {PcKey::Insert, "Insert", 0x52, 0x5200, 0x5200, 0x9200, 0xA200, kGrey},
    {PcKey::Home, "Home", 0x47, 0x4700, 0x4700, 0x7700, 0x9700, kGrey},
    {PcKey::PageUp, "PageUp", 0x49, 0x4900, 0x4900, 0x8400, 0x9900, kGrey},
    {PcKey::Delete, "Delete", 0x53, 0x5300, 0x5300, 0x9300, 0xA300, kGrey},
    {PcKey::End, "End", 0x4F, 0x4F00, 0x4F00, 0x7500, 0x9F00, kGrey},
    {PcKey::PageDown, "PageDown", 0x51, 0x5100, 0x5100, 0x7600, 0xA100, kGrey},
    {PcKey::ArrowUp, "ArrowUp", 0x48, 0x4800, 0x4800, 0x8D00, 0x9800, kGrey},
    {PcKey::ArrowLeft, "ArrowLeft", 0x4B, 0x4B00, 0x4B00, 0x7300, 0x9B00, kGrey},
    {PcKey::ArrowDown, "ArrowDown", 0x50, 0x5000, 0x5000, 0x9100, 0xA000, kGrey},
    {PcKey::ArrowRight, "ArrowRight", 0x4D, 0x4D00, 0x4D00, 0x7400, 0x9D00, kGrey},
    // The keypad: the cursor function normally, the digit with Shift or Num Lock. Alt with a
    // keypad digit composes a character code on a PC and buffers nothing by itself. Keypad 5 has
    // no cursor function; the enhanced keyboard's BIOS gives it 4C00h all the same.
    {PcKey::Numpad7, "Numpad7", 0x47, 0x4700, 0x4737, 0x7700, 0x0000, kKeypad},
    {PcKey::Numpad8, "Numpad8", 0x48, 0x4800, 0x4838, 0x8D00, 0x0000, kKeypad},
    {PcKey::Numpad9, "Numpad9", 0x49, 0x4900, 0x4939, 0x8400, 0x0000, kKeypad},
    {PcKey::Numpad4, "Numpad4", 0x4B, 0x4B00, 0x4B34, 0x7300, 0x0000, kKeypad},
    {PcKey::Numpad5, "Numpad5", 0x4C, 0x4C00, 0x4C35, 0x8F00, 0x0000, kKeypad},
    {PcKey::Numpad6, "Numpad6", 0x4D, 0x4D00, 0x4D36, 0x7400, 0x0000, kKeypad},
    {PcKey::Numpad1, "Numpad1", 0x4F, 0x4F00, 0x4F31, 0x7500, 0x0000, kKeypad},
    {PcKey::Numpad2, "Numpad2", 0x50, 0x5000, 0x5032, 0x9100, 0x0000, kKeypad},
    {PcKey::Numpad3, "Numpad3", 0x51, 0x5100, 0x5133, 0x7600, 0x0000, kKeypad},
    {PcKey::Numpad0, "Numpad0", 0x52, 0x5200, 0x5230, 0x9200, 0x0000, kKeypad},
    {PcKey::NumpadDecimal, "NumpadDecimal", 0x53, 0x5300, 0x532E, 0x9300, 0x0000, kKeypad},
    {PcKey::NumpadSubtract, "NumpadSubtract", 0x4A, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00, kPlain},
    {PcKey::NumpadAdd, "NumpadAdd", 0x4E, 0x4E2B, 0x4E2B, 0x9000, 0x4E00, kPlain},
    {PcKey::NumpadMultiply, "NumpadMultiply", 0x37, 0x372A, 0x372A, 0x9600, 0x3700, kPlain},
    {PcKey::NumpadDivide, "NumpadDivide", 0x35, 0x352F, 0x352F, 0x9500, 0xA400, kGrey},
    {PcKey::NumpadEnter, "NumpadEnter", 0x1C, 0x1C0D, 0x1C0D, 0x1C0A, 0xA600, kGrey},
};
inline constexpr int kPcKeyCount = static_cast<int>(PcKey::kCount);
static_assert(sizeof kPcKeys / sizeof kPcKeys[0] == kPcKeyCount);

constexpr bool PcKeysInOrder() {
  for (int i = 0; i < kPcKeyCount; ++i) {
    if (static_cast<int>(kPcKeys[i].Key) != i) return false;
  }
  return true;
}
static_assert(PcKeysInOrder(), "kPcKeys is indexed by PcKey");

constexpr const PcKeyForms& FormsOf(PcKey key) { return kPcKeys[static_cast<int>(key)]; }

// The form for the modifiers held: Alt first, then Ctrl, then Shift.
constexpr KeystrokeWord FormFor(const PcKeyForms& key, bool shift, bool ctrl, bool alt) {
  return alt ? key.Alt : ctrl ? key.Ctrl : shift ? key.Shift : key.Normal;
}

}  // namespace endscreen
