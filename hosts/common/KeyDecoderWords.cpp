// The keystroke words of the named keys and of typed characters, as the PC keyboard BIOS buffers
// them on the US layout.
#include "hosts/common/KeyDecoderWords.h"

#include "hosts/common/Cp437.h"
#include "hosts/common/PcKeyboard.h"

namespace endscreen::key_decoder {

namespace {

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

// The word of a key with modifiers; nothing for a form the BIOS buffers nothing for.
void PushForm(std::vector<DecodedKey>& out, const PcKeyForms& key, unsigned modifiers) {
  const KeystrokeWord word =
      FormFor(key, (modifiers & kShift) != 0, (modifiers & kCtrl) != 0, (modifiers & kAlt) != 0);
  if (word != 0) PushWord(out, word);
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

}  // namespace

void PushNamed(std::vector<DecodedKey>& out, NamedKey key, unsigned modifiers) {
  PushForm(out, FormsOf(kPcKeyOfNamed[key]), modifiers);
}

// The BIOS ignores Ctrl with most punctuation; Ctrl-\ and the FS control it sends are Ctrl-Break.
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

}  // namespace endscreen::key_decoder
