// The keys that finished CSI (ESC [) and SS3 (ESC O) sequences name, in the forms of xterm, rxvt,
// the Linux console, modifyOtherKeys and fixterms/kitty, with their modifiers.
#include "hosts/common/KeyDecoder.h"
#include "hosts/common/KeyDecoderWords.h"
#include "hosts/common/PcKeyboard.h"

namespace endscreen {

using namespace key_decoder;

namespace {

// The cursor keys and Home/End end a CSI and an SS3 sequence with the same final byte.
bool CursorKeyOf(uint8_t final_byte, NamedKey& key) {
  switch (final_byte) {
    case 'A':
      key = kUp;
      return true;
    case 'B':
      key = kDown;
      return true;
    case 'C':
      key = kRight;
      return true;
    case 'D':
      key = kLeft;
      return true;
    case 'H':
      key = kHome;
      return true;
    case 'F':
      key = kEnd;
      return true;
    case 'E':  // keypad 5 with Num Lock off, which xterm calls Begin
      key = kKeypad5;
      return true;
    default:
      return false;
  }
}

// The xterm modifier parameter: 1 + Shift 1, Alt 2, Ctrl 4 (Meta 8 and kitty's 32 count as Alt
// here, the PC having no other).
unsigned ModifiersOf(unsigned parameter) {
  if (parameter < 2) return 0;
  const unsigned bits = parameter - 1;
  unsigned modifiers = 0;
  if (bits & 1) modifiers |= kShift;
  if (bits & (2 | 8 | 32)) modifiers |= kAlt;
  if (bits & 4) modifiers |= kCtrl;
  return modifiers;
}

}  // namespace

void KeyDecoder::DispatchCsi(uint8_t final_byte, std::vector<DecodedKey>& out) {
  if (private_ || overflow_) return;
  unsigned modifiers = ModifiersOf(Parameter(1, 1));
  if (meta_) modifiers |= kAlt;
  if (NamedKey cursor; CursorKeyOf(final_byte, cursor)) {
    PushNamed(out, cursor, modifiers);
    return;
  }
  switch (final_byte) {
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      // xterm's F1..F4 with modifiers (ESC [ 1 ; 5 P). A cursor position report also ends in R,
      // but this host never asks for one.
      if (Parameter(0, 1) == 1)
        PushNamed(out, static_cast<NamedKey>(kF1 + (final_byte - 'P')), modifiers);
      return;
    case 'Z':
      PushWord(out, FormsOf(PcKey::Tab).Shift);
      return;  // Shift+Tab
    case 'a':
      PushNamed(out, kUp, modifiers | kShift);
      return;  // rxvt's Shift+cursor keys
    case 'b':
      PushNamed(out, kDown, modifiers | kShift);
      return;
    case 'c':
      PushNamed(out, kRight, modifiers | kShift);
      return;
    case 'd':
      PushNamed(out, kLeft, modifiers | kShift);
      return;
    case 'u': {  // fixterms / kitty: ESC [ code ; modifiers u
      const unsigned code = Parameter(0, 0);
      if (code < 0xE000) PushCharacter(out, code, modifiers);
      return;
    }
    case '~':
    case '$':
    case '^':
    case '@':
      break;
    default:
      return;
  }
  // rxvt marks Shift, Ctrl and both with the final byte instead of a parameter.
  if (final_byte == '$') modifiers |= kShift;
  if (final_byte == '^') modifiers |= kCtrl;
  if (final_byte == '@') modifiers |= kCtrl | kShift;
  const unsigned number = Parameter(0, 0);
  if (number == 27 && final_byte == '~') {  // xterm's modifyOtherKeys: ESC [ 27 ; mod ; code ~
    PushCharacter(out, Parameter(2, 0), modifiers);
    return;
  }
  NamedKey key;
  switch (number) {
    case 1:
    case 7:
      key = kHome;
      break;
    case 2:
      key = kInsert;
      break;
    case 3:
      key = kDelete;
      break;
    case 4:
    case 8:
      key = kEnd;
      break;
    case 5:
      key = kPageUp;
      break;
    case 6:
      key = kPageDown;
      break;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      key = static_cast<NamedKey>(kF1 + (number - 11));
      break;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      key = static_cast<NamedKey>(kF6 + (number - 17));
      break;
    case 23:
      key = kF11;
      break;
    case 24:
      key = kF12;
      break;
    // rxvt and the Linux console send Shift+F3..F10 as F13..F20.
    case 25:
    case 26:
      key = static_cast<NamedKey>(kF3 + (number - 25));
      modifiers |= kShift;
      break;
    case 28:
    case 29:
      key = static_cast<NamedKey>(kF5 + (number - 28));
      modifiers |= kShift;
      break;
    case 31:
    case 32:
    case 33:
    case 34:
      key = static_cast<NamedKey>(kF7 + (number - 31));
      modifiers |= kShift;
      break;
    default:
      return;  // bracketed paste marks (200, 201) and keys the PC has not
  }
  PushNamed(out, key, modifiers);
}

void KeyDecoder::DispatchSs3(uint8_t final_byte, std::vector<DecodedKey>& out) {
  if (private_ || overflow_) return;
  // Some terminals put the modifier straight after ESC O (ESC O 5 P), others as ESC O 1 ; 5 P.
  unsigned modifiers = parameter_count_ == 0 ? 0 : ModifiersOf(Parameter(parameter_count_ - 1, 1));
  if (meta_) modifiers |= kAlt;
  if (NamedKey cursor; CursorKeyOf(final_byte, cursor)) {
    PushNamed(out, cursor, modifiers);
    return;
  }
  switch (final_byte) {
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      PushNamed(out, static_cast<NamedKey>(kF1 + (final_byte - 'P')), modifiers);
      return;
    case 'a':
      PushNamed(out, kUp, modifiers | kCtrl);
      return;  // rxvt's Ctrl+cursor keys
    case 'b':
      PushNamed(out, kDown, modifiers | kCtrl);
      return;
    case 'c':
      PushNamed(out, kRight, modifiers | kCtrl);
      return;
    case 'd':
      PushNamed(out, kLeft, modifiers | kCtrl);
      return;
    case 'M':
      PushWord(out, FormsOf(PcKey::NumpadEnter).Normal);
      return;
    case 'j':
      PushWord(out, FormsOf(PcKey::NumpadMultiply).Normal);
      return;  // the application keypad: * + , - . / =
    case 'k':
      PushWord(out, FormsOf(PcKey::NumpadAdd).Normal);
      return;
    case 'l':
      PushWord(out, FormsOf(PcKey::Comma).Normal);  // the PC's keypad has no comma
      return;
    case 'm':
      PushWord(out, FormsOf(PcKey::NumpadSubtract).Normal);
      return;
    case 'n':
      PushWord(out, FormsOf(PcKey::NumpadDecimal).Shift);
      return;
    case 'o':
      PushWord(out, FormsOf(PcKey::NumpadDivide).Normal);
      return;
    case 'X':
      PushWord(out, FormsOf(PcKey::Equal).Normal);  // nor an equals sign
      return;
    default:
      break;
  }
  if (final_byte >= 'p' && final_byte <= 'y') {  // keypad digits 0..9
    constexpr PcKey kKeypadDigits[10] = {
        PcKey::Numpad0, PcKey::Numpad1, PcKey::Numpad2, PcKey::Numpad3, PcKey::Numpad4,
        PcKey::Numpad5, PcKey::Numpad6, PcKey::Numpad7, PcKey::Numpad8, PcKey::Numpad9};
    PushWord(out, FormsOf(kKeypadDigits[final_byte - 'p']).Shift);
  }
}

}  // namespace endscreen
