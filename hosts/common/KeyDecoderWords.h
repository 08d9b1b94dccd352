// What the key decoder puts out, shared by its state machine (KeyDecoder.cpp) and its reading of
// finished CSI and SS3 sequences (KeyDecoderSequences.cpp): the keys terminals name in their
// sequences and the keystroke words the PC keyboard BIOS buffers for them and for characters.
// Internal to the decoder.
#pragma once

#include <cstdint>
#include <vector>

#include "hosts/common/KeyDecoder.h"

namespace endscreen::key_decoder {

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

inline void PushWord(std::vector<DecodedKey>& out, KeystrokeWord word) {
  out.push_back({false, word});
}

// A named key with modifiers: the word the BIOS buffers for it, or nothing for a form it buffers
// nothing for.
void PushNamed(std::vector<DecodedKey>& out, NamedKey key, unsigned modifiers);

// A key that types the character code (Unicode), with the modifiers held: what the BIOS buffers
// for it, if anything.
void PushCharacter(std::vector<DecodedKey>& out, uint32_t code, unsigned modifiers);

}  // namespace endscreen::key_decoder
