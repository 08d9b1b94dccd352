#include "hosts/terminal/KeyDecoder.h"

#include "hosts/common/Cp437.h"

namespace endscreen {

namespace {

enum Modifier : unsigned { kShift = 1, kAlt = 2, kCtrl = 4 };

constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The scan code of the US-layout key that types each printable ASCII character 20h..7Eh.
constexpr uint8_t kPrintableScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29};

// What Shift makes of an unshifted US-layout character, for sequences that report the base key.
constexpr char kShiftPairs[] = "1!2@3#4$5%6^7&8*9(0)-_=+[{]}\\|;:'\"`~,<.>/?";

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
  kNamedKeys
};

// Keystroke words of the extended keys: plain, Shift, Ctrl, Alt (the BIOS looks at Alt first,
// then Ctrl, then Shift). The grey cursor block gives ASCII 0, as function 00h reports it.
constexpr KeystrokeWord kNamedWords[kNamedKeys][4] = {
    {0x4800, 0x4800, 0x8D00, 0x9800}, {0x5000, 0x5000, 0x9100, 0xA000},
    {0x4B00, 0x4B00, 0x7300, 0x9B00}, {0x4D00, 0x4D00, 0x7400, 0x9D00},
    {0x4700, 0x4700, 0x7700, 0x9700}, {0x4F00, 0x4F00, 0x7500, 0x9F00},
    {0x4900, 0x4900, 0x8400, 0x9900}, {0x5100, 0x5100, 0x7600, 0xA100},
    {0x5200, 0x5200, 0x9200, 0xA200}, {0x5300, 0x5300, 0x9300, 0xA300},
    {0x3B00, 0x5400, 0x5E00, 0x6800}, {0x3C00, 0x5500, 0x5F00, 0x6900},
    {0x3D00, 0x5600, 0x6000, 0x6A00}, {0x3E00, 0x5700, 0x6100, 0x6B00},
    {0x3F00, 0x5800, 0x6200, 0x6C00}, {0x4000, 0x5900, 0x6300, 0x6D00},
    {0x4100, 0x5A00, 0x6400, 0x6E00}, {0x4200, 0x5B00, 0x6500, 0x6F00},
    {0x4300, 0x5C00, 0x6600, 0x7000}, {0x4400, 0x5D00, 0x6700, 0x7100},
    {0x8500, 0x8700, 0x8900, 0x8B00}, {0x8600, 0x8800, 0x8A00, 0x8C00}};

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
    default:
      return false;
  }
}

void PushNamed(std::vector<DecodedKey>& out, NamedKey key, unsigned modifiers) {
  const int form = (modifiers & kAlt) ? 3 : (modifiers & kCtrl) ? 2 : (modifiers & kShift) ? 1 : 0;
  PushWord(out, kNamedWords[key][form]);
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

bool IsLetter(uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
uint8_t LetterScan(uint32_t c) { return kLetterScan[(c | 0x20) - 'a']; }

// A character outside ASCII arrives as the code page 437 byte that shows it, with scan code 0, as
// the BIOS gives a character typed as Alt and its number on the keypad.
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
  if ((modifiers & kShift) && code < 0x80) {
    if (code >= 'a' && code <= 'z') code -= 0x20;
    for (const char* pair = kShiftPairs; pair[0] != '\0'; pair += 2) {
      if (static_cast<uint32_t>(pair[0]) == code) code = static_cast<uint8_t>(pair[1]);
    }
  }
  if (modifiers & kAlt) {
    switch (code) {
      case 0x0D:
        PushWord(out, 0x1C00);
        return;
      case 0x1B:
        PushWord(out, 0x0100);
        return;
      case 0x09:
        PushWord(out, 0xA500);
        return;
      case 0x08:
      case 0x7F:
        PushWord(out, 0x0E00);
        return;
      case 0x20:
        PushWord(out, 0x3920);
        return;
      default:
        break;
    }
    if (code >= 0x01 && code <= 0x1A) {  // Ctrl+Alt+letter: Alt wins
      PushWord(out, Word(kLetterScan[code - 1], 0));
    } else if (code > 0x20 && code < 0x7F) {
      const unsigned scan = kPrintableScan[code - 0x20];
      // Alt with the top-row keys 1..= has scan codes of its own, 78h..83h.
      PushWord(out, Word(scan >= 0x02 && scan <= 0x0D ? scan + 0x76 : scan, 0));
    }
    return;
  }
  if (modifiers & kCtrl) {
    switch (code) {
      case 0x0D:
        PushWord(out, 0x1C0A);
        return;
      case 0x1B:
        PushWord(out, 0x011B);
        return;
      case 0x09:
        PushWord(out, 0x9400);
        return;
      case 0x08:
      case 0x7F:
        PushWord(out, 0x0E7F);
        return;
      case 0x20:
        PushWord(out, 0x3920);
        return;
      case '[':
        PushWord(out, 0x1A1B);
        return;
      case ']':
        PushWord(out, 0x1B1D);
        return;
      case '-':
      case '_':
        PushWord(out, 0x0C1F);
        return;
      case '2':
      case '@':
        PushWord(out, 0x0300);
        return;
      case '6':
      case '^':
        PushWord(out, 0x071E);
        return;
      default:
        break;
    }
    if (IsLetter(code)) {
      PushWord(out, Word(LetterScan(code), code & 0x1F));
      return;
    }
    if (code >= 0x20) return;  // Ctrl with other punctuation: nothing buffered
  }
  if ((modifiers & kShift) && code == 0x09) {
    PushWord(out, 0x0F00);
    return;
  }
  switch (code) {
    case 0x00:
      PushWord(out, 0x0300);
      return;
    case 0x08:
    case 0x7F:
      PushWord(out, 0x0E08);
      return;
    case 0x09:
      PushWord(out, 0x0F09);
      return;
    case 0x0A:
      PushWord(out, 0x240A);
      return;
    case 0x0D:
      PushWord(out, 0x1C0D);
      return;
    case 0x1B:
      PushWord(out, 0x011B);
      return;
    case 0x1D:
      PushWord(out, 0x1B1D);
      return;
    case 0x1E:
      PushWord(out, 0x071E);
      return;
    case 0x1F:
      PushWord(out, 0x0C1F);
      return;
    default:
      break;
  }
  if (code >= 0x01 && code <= 0x1A) {
    PushWord(out, Word(kLetterScan[code - 1], code));
  } else if (code >= 0x20 && code < 0x7F) {
    PushWord(out, Word(kPrintableScan[code - 0x20], code));
  } else if (code >= 0x80) {
    uint8_t character = 0;
    if (Cp437Of(code, character)) PushWord(out, Word(0, character));
  }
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
        PushWord(out, 0x0100);
        Reset();
        state_ = State::Escape;
        return;
      }
      if (meta_) PushWord(out, 0x011B);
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
      PushWord(out, 0x0F00);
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
      PushWord(out, 0x1C0D);
      return;  // keypad Enter
    case 'j':
      PushWord(out, 0x372A);
      return;  // the application keypad: * + , - . / =
    case 'k':
      PushWord(out, 0x4E2B);
      return;
    case 'l':
      PushWord(out, 0x332C);
      return;
    case 'm':
      PushWord(out, 0x4A2D);
      return;
    case 'n':
      PushWord(out, 0x532E);
      return;
    case 'o':
      PushWord(out, 0x352F);
      return;
    case 'X':
      PushWord(out, 0x0D3D);
      return;
    default:
      break;
  }
  if (final_byte >= 'p' && final_byte <= 'y') {  // keypad digits 0..9
    constexpr uint8_t kKeypadScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                         0x4C, 0x4D, 0x47, 0x48, 0x49};
    const unsigned digit = final_byte - 'p';
    PushWord(out, Word(kKeypadScan[digit], '0' + digit));
  }
}

void KeyDecoder::Flush(std::vector<DecodedKey>& out) {
  switch (state_) {
    case State::Escape:
      PushWord(out, meta_ ? 0x0100 : 0x011B);
      break;
    case State::Csi:
      if (sequence_bytes_ == 0) PushWord(out, 0x1A00);  // ESC [ alone was Alt+[
      break;
    case State::Ss3:
      if (sequence_bytes_ == 0) PushWord(out, 0x1800);  // ESC O alone was Alt+O
      break;
    case State::Ground:
    case State::LinuxFunction:
    case State::Utf8:
      break;
  }
  Reset();
}

}  // namespace endscreen
