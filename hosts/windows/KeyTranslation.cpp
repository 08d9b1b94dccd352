#include "hosts/windows/KeyTranslation.h"

#include <array>

#include "hosts/common/Cp437.h"
#include "hosts/common/PcKeyboard.h"

namespace endscreen::windows {

namespace {

// Windows reports the keyboard's own make codes (scan code set 1), E0 as the extended bit: the PC
// keyboard table's scan codes, the grey keys with the bit set. Indexed by make code, then by the
// extended bit; built once at compile time.
constexpr auto kByScan = [] {
  std::array<std::array<const PcKeyForms*, 2>, 256> table{};
  for (const PcKeyForms& key : kPcKeys) {
    const int extended = (key.Class & kGrey) != 0 ? 1 : 0;
    if (table[key.Scan][extended] == nullptr) table[key.Scan][extended] = &key;
  }
  return table;
}();

bool Printable(char32_t c) { return c >= 0x20 && c <= 0x7E; }

// A character beyond ASCII, as the terminal's decoder gives it: the code page 437 byte that shows
// it with scan code 0, or 003Fh, the question mark DOS shows, for one the code page lacks.
KeystrokeWord WordOfCharacter(char32_t typed) {
  for (unsigned c = 0x80; c <= 0xFF; ++c) {
    if (Cp437ToUnicode(static_cast<uint8_t>(c)) == typed) return PcWord(0, c);
  }
  return 0x003F;
}

}  // namespace

KeyMeaning TranslateKey(const KeyPress& press) {
  // AltGr types a layout's third level; with nothing typed it is Alt. Windows reports it as the
  // right Alt with the left Ctrl held, so that Ctrl too is none when a character came. A right Alt
  // alone (a layout without AltGr) is Alt whatever it types.
  const bool alt_gr_typed = press.RightAlt && press.Ctrl && press.Typed != 0;
  const bool alt = press.LeftAlt || (press.RightAlt && !alt_gr_typed);
  const bool ctrl = press.Ctrl && !alt_gr_typed;
  const bool shift = press.Shift;

  // Ctrl+Break arrives as its own virtual key; Ctrl+Pause and Ctrl+Scroll Lock count the same.
  if (!alt && (press.VirtualKey == kVirtualKeyCancel ||
               (ctrl && (press.VirtualKey == kVirtualKeyPause ||
                         press.VirtualKey == kVirtualKeyScrollLock)))) {
    return {KeyMeaning::Kind::Break, 0x0000};
  }
  if (alt && press.VirtualKey == kVirtualKeyReturn) return {KeyMeaning::Kind::Fullscreen, 0};
  const PcKeyForms* key = kByScan[press.Scan][press.Extended ? 1 : 0];
  if (key == nullptr) return {};

  // The keyboard BIOS looks at Alt first, then Ctrl, then Shift.
  KeystrokeWord word;
  if (alt) {
    word = key->Alt;
  } else if (ctrl) {
    word = key->Ctrl;
    // Ctrl with a letter gives that letter's control code, wherever the layout puts it.
    if ((key->Class & kLetter) != 0 && press.Typed >= 0x01 && press.Typed <= 0x1A) {
      word = PcWord(word >> 8, static_cast<unsigned>(press.Typed));
    }
  } else {
    bool shifted = shift;
    if ((key->Class & kLetter) != 0 && press.CapsLock) shifted = !shifted;
    if ((key->Class & kKeypad) != 0 && press.NumLock) shifted = !shifted;
    word = shifted ? key->Shift : key->Normal;
    if ((key->Class & kTyping) != 0 && press.Typed != 0) {
      // The character follows the user's layout; the scan code stays the physical key's.
      if (Printable(press.Typed)) {
        word = PcWord(word >> 8, static_cast<unsigned>(press.Typed));
      } else if (press.Typed >= 0xA0) {
        word = WordOfCharacter(press.Typed);
      }
    }
  }
  if (word == 0) return {};
  return {KeyMeaning::Kind::Keystroke, word};
}

}  // namespace endscreen::windows
