#include "hosts/common/KeyDecoder.h"

#include "hosts/common/Cp437.h"
#include "hosts/common/PcKeyboard.h"

namespace endscreen {

namespace {

enum Modifier : unsigned { kShift = 1, kAlt = 2, kCtrl = 4 };

enum NamedKey : uint8_t {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kKeypad5,
  kNamedKeys
};

// The keys the terminal names in its sequences, on the PC keyboard.
constexpr PcKey kPcKeyOfNamed[kNamedKeys] = {
    PcKey::ArrowUp, PcKey::ArrowDown, PcKey::ArrowLeft, PcKey::ArrowRight, PcKey::Home,
    PcKey::End,     PcKey::PageUp,    PcKey::PageDown,  PcKey::Insert,     PcKey::Delete,
    PcKey::F1,      PcKey::F2,        PcKey::F3,        PcKey::F4,         PcKey::F5,
    PcKey::F6,      PcKey::F7,        PcKey::F8,        PcKey::F9,         PcKey::F10,
    PcKey::F11,     PcKey::F12,       PcKey::Numpad5};

KeystrokeWord Word(unsigned scan, unsigned ascii) {
  return static_cast<KeystrokeWord>((scan & 0xFF) << 8 | (ascii & 0xFF));
}

void PushWord(std::vector<DecodedKey>& out, KeystrokeWord word) { out.push_back({false, word}); }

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

// The word of a key with modifiers; nothing for a form the BIOS buffers nothing for.
void PushForm(std::vector<DecodedKey>& out, const PcKeyForms& key, unsigned modifiers) {
  const KeystrokeWord word =
      FormFor(key, (modifiers & kShift) != 0, (modifiers & kCtrl) != 0, (modifiers & kAlt) != 0);
  if (word != 0) PushWord(out, word);
}

void PushNamed(std::vector<DecodedKey>& out, NamedKey key, unsigned modifiers) {
  PushForm(out, FormsOf(kPcKeyOfNamed[key]), modifiers);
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

// The key that types a printable ASCII character on the US layout (Shift needed or not).
const PcKeyForms* KeyTyping(uint32_t code) {
  for (const PcKeyForms& key : kPcKeys) {
    if ((key.Class & kTyping) == 0) continue;
    if ((key.Normal & 0xFF) == code || (key.Shift & 0xFF) == code) return &key;
  }
  return nullptr;
}

// The key that sends a control code (00h-1Fh, 7Fh), and whether the code is that key's Ctrl form
// (Ctrl with a letter, 2, 6, [, ], -) rather than what it sends alone (Backspace, Tab, Enter, Esc;
// terminals send DEL for Backspace).
const PcKeyForms* KeySendingControl(uint32_t code, bool& ctrl_form) {
  if (code == 0x7F) code = 0x08;
  for (const PcKeyForms& key : kPcKeys) {
    if ((key.Class & kTyping) == 0 && code != 0 && (key.Normal & 0xFF) == code) {
      ctrl_form = false;
      return &key;
    }
  }
  for (const PcKeyForms& key : kPcKeys) {
    if (key.Ctrl != 0 && (key.Ctrl & 0xFF) == code && (key.Class & kTyping) != 0) {
      ctrl_form = true;
      return &key;
    }
  }
  return nullptr;
}

// A character outside ASCII arrives as the code page 437 byte that shows it, with scan code 0, as
// the BIOS gives a character typed as Alt and its number on the keypad. A character code page 437
// lacks (a Polish, Russian, Greek or Japanese letter, the euro sign) arrives as 003Fh, the question
// mark DOS shows for a character it cannot show, again with scan code 0: a key is a key, whatever
// the layout, and 0000h is Ctrl-Break's.
constexpr KeystrokeWord kOutsideCodePage = 0x003F;
bool Cp437Of(uint32_t code, uint8_t& character) {
  for (unsigned c = 0x80; c <= 0xFF; ++c) {
    if (Cp437ToUnicode(static_cast<uint8_t>(c)) == code) {
      character = static_cast<uint8_t>(c);
      return true;
    }
  }
  return false;
}

// A key that types the character code, with the modifiers held: what the BIOS buffers for it, if
// anything (the BIOS ignores Ctrl with most punctuation).
void PushCharacter(std::vector<DecodedKey>& out, uint32_t code, unsigned modifiers) {
  if (code == 0x1C || ((modifiers & kCtrl) && code == '\\')) {
    out.push_back({true, 0x0000});
    return;
  }
  if (code >= 0x80) {
    // The C1 controls and the surrogates are no characters anyone types.
    if (code < 0xA0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return;
    // The keyboard BIOS has no Alt or Ctrl form for these keys: the character stands as typed.
    uint8_t character = 0;
    PushWord(out, Cp437Of(code, character) ? Word(0, character) : kOutsideCodePage);
    return;
  }
  if (code < 0x20 || code == 0x7F) {
    bool ctrl_form = false;
    const PcKeyForms* key = KeySendingControl(code, ctrl_form);
    if (key == nullptr) return;
    if (ctrl_form) modifiers |= kCtrl;
    PushForm(out, *key, modifiers);
    return;
  }
  const PcKeyForms* key = KeyTyping(code);
  if (key == nullptr) return;
  // Sequences that report the base key with Shift held (ESC [ 49 ; 2 u) mean its Shift form.
  if ((modifiers & kShift) && (key->Normal & 0xFF) == code) code = key->Shift & 0xFF;
  if (modifiers & (kAlt | kCtrl)) {
    PushForm(out, *key, modifiers);
    return;
  }
  PushWord(out, Word(key->Scan, code));
}

}  // namespace

void KeyDecoder::Reset() {
  state_ = State::Ground;
  meta_ = false;
  private_ = false;
  overflow_ = false;
  parameter_count_ = 0;
  for (size_t i = 0; i < kMaxParameters; ++i) {
    parameters_[i] = 0;
    parameter_given_[i] = false;
  }
  in_subparameter_ = false;
  sequence_bytes_ = 0;
  utf8_code_ = 0;
  utf8_left_ = 0;
  paste_matched_ = 0;
  mouse_bytes_left_ = 0;
}

unsigned KeyDecoder::Parameter(size_t index, unsigned fallback) const {
  if (index >= parameter_count_ || !parameter_given_[index]) return fallback;
  return parameters_[index];
}

void KeyDecoder::Ground(uint8_t byte, std::vector<DecodedKey>& out) {
  if (byte == 0x1B) {
    Reset();
    state_ = State::Escape;
    return;
  }
  if (byte < 0x80) {
    PushCharacter(out, byte, 0);
    return;
  }
  // UTF-8: a lead byte and the continuation bytes it announces.
  if (byte >= 0xC2 && byte <= 0xDF) {
    utf8_left_ = 1;
    utf8_code_ = byte & 0x1Fu;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    utf8_left_ = 2;
    utf8_code_ = byte & 0x0Fu;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    utf8_left_ = 3;
    utf8_code_ = byte & 0x07u;
  } else {
    return;  // a stray continuation or an invalid byte
  }
  state_ = State::Utf8;
}

void KeyDecoder::Feed(uint8_t byte, std::vector<DecodedKey>& out) {
  switch (state_) {
    case State::Ground:
      Ground(byte, out);
      return;

    case State::Utf8:
      if ((byte & 0xC0) != 0x80) {
        Reset();
        Ground(byte, out);
        return;
      }
      utf8_code_ = utf8_code_ << 6 | (byte & 0x3Fu);
      if (--utf8_left_ == 0) {
        const uint32_t code = utf8_code_;
        Reset();
        PushCharacter(out, code, 0);
      }
      return;

    case State::Escape:
      if (byte == '[' || byte == 'O') {
        state_ = byte == '[' ? State::Csi : State::Ss3;
        return;
      }
      if (byte == 0x1B) {
        if (!meta_) {
          meta_ = true;  // ESC ESC: Alt+Esc, or Alt with a sequence that follows
          return;
        }
        PushWord(out, FormsOf(PcKey::Escape).Alt);
        Reset();
        state_ = State::Escape;
        return;
      }
      if (meta_) PushWord(out, FormsOf(PcKey::Escape).Normal);
      Reset();
      if (byte < 0x80) {
        PushCharacter(out, byte, kAlt);
      } else {
        Ground(byte, out);
      }
      return;

    case State::LinuxFunction: {
      // The Linux console's F1..F5: ESC [ [ A .. ESC [ [ E.
      const bool alt = meta_;
      Reset();
      if (byte >= 'A' && byte <= 'E') {
        PushNamed(out, static_cast<NamedKey>(kF1 + (byte - 'A')), alt ? unsigned{kAlt} : 0u);
      } else if (byte == 0x1B) {
        state_ = State::Escape;
      } else if (byte < 0x20 || byte >= 0x80) {
        Ground(byte, out);
      }
      return;
    }

    case State::Paste: {
      constexpr char kPasteEnd[] = "\x1b[201~";
      if (byte == static_cast<uint8_t>(kPasteEnd[paste_matched_])) {
        if (++paste_matched_ == sizeof kPasteEnd - 1) Reset();
      } else {
        paste_matched_ = byte == 0x1B ? 1 : 0;
      }
      return;
    }

    case State::MouseReport:
      if (--mouse_bytes_left_ == 0) Reset();
      return;

    case State::Csi:
    case State::Ss3:
      break;
  }

  // Inside a CSI or SS3 sequence.
  if (byte == 0x1B) {  // a new sequence cuts the unfinished one short
    Reset();
    state_ = State::Escape;
    return;
  }
  if (byte < 0x20 || byte >= 0x80) {  // not part of any sequence: the sequence is dropped
    Reset();
    Ground(byte, out);
    return;
  }
  const bool first = sequence_bytes_ == 0;
  ++sequence_bytes_;
  if (byte >= '0' && byte <= '9') {
    if (parameter_count_ == 0) parameter_count_ = 1;
    if (!in_subparameter_) {
      const size_t index = parameter_count_ - 1;
      const unsigned value = parameters_[index] * 10 + static_cast<unsigned>(byte - '0');
      parameters_[index] = value > kMaxParameterValue ? kMaxParameterValue : value;
      parameter_given_[index] = true;
    }
    return;
  }
  if (byte == ';') {
    if (parameter_count_ == 0) parameter_count_ = 1;
    if (parameter_count_ < kMaxParameters) {
      ++parameter_count_;
    } else {
      overflow_ = true;
    }
    in_subparameter_ = false;
    return;
  }
  if (byte == ':') {  // kitty's sub-parameters (event type, alternate keys): not needed here
    in_subparameter_ = true;
    return;
  }
  if (byte >= '<' && byte <= '?') {  // a private marker: a report or a mouse event, not a key
    private_ = true;
    return;
  }
  if (state_ == State::Csi && first && byte == '[') {
    state_ = State::LinuxFunction;
    return;
  }
  if (state_ == State::Csi && byte == '$' && !private_ && parameter_count_ > 0) {
    DispatchCsi(byte, out);  // rxvt's Shift form of the editing and function keys
    Reset();
    return;
  }
  if (byte < 0x30) {  // an intermediate byte: no key sequence has one
    overflow_ = true;
    return;
  }
  if (state_ == State::Csi && !private_ && !overflow_) {
    // A paste between ESC [ 200 ~ and ESC [ 201 ~ is text put in, not keys typed; an X10 mouse
    // report, ESC [ M and three bytes, is the mouse. Neither is a keystroke.
    if (byte == '~' && parameter_count_ == 1 && Parameter(0, 0) == 200) {
      Reset();
      state_ = State::Paste;
      return;
    }
    if (byte == 'M' && parameter_count_ == 0) {
      Reset();
      state_ = State::MouseReport;
      mouse_bytes_left_ = 3;
      return;
    }
  }
  if (state_ == State::Csi) {
    DispatchCsi(byte, out);
  } else {
    DispatchSs3(byte, out);
  }
  Reset();
}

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

void KeyDecoder::Flush(std::vector<DecodedKey>& out) {
  // A paste ends with its own end mark, however long the link takes to bring it.
  if (state_ == State::Paste) return;
  switch (state_) {
    case State::Escape:
      PushWord(out, meta_ ? FormsOf(PcKey::Escape).Alt : FormsOf(PcKey::Escape).Normal);
      break;
    case State::Csi:
      if (sequence_bytes_ == 0) PushWord(out, FormsOf(PcKey::BracketLeft).Alt);  // Alt+[
      break;
    case State::Ss3:
      if (sequence_bytes_ == 0) PushWord(out, FormsOf(PcKey::KeyO).Alt);  // Alt+O
      break;
    case State::Ground:
    case State::LinuxFunction:
    case State::Utf8:
    case State::MouseReport:
    case State::Paste:
      break;
  }
  Reset();
}

}  // namespace endscreen
