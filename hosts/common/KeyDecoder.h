// The bytes a terminal sends for key presses, turned into the keystroke words of the PC keyboard
// BIOS (scan code << 8 | ASCII), as the window host gives them.
//
// A terminal sends plain bytes for printable keys and control characters, ESC followed by a key for
// Alt (the "meta sends escape" convention), and CSI (ESC [) or SS3 (ESC O) sequences for the
// cursor, editing and function keys, with the xterm modifier parameter (1 + Shift 1, Alt 2, Ctrl
// 4). The decoder also reads the forms of the Linux console (ESC [ [ A for F1), rxvt (ESC [ 2 $ and
// ESC [ a), xterm's modifyOtherKeys (ESC [ 27 ; mod ; code ~) and the fixterms/kitty form (ESC [
// code ; mod u).
//
// A lone ESC cannot be told from the start of a sequence by its bytes alone: the decoder holds it
// until the next byte, or until the host calls Flush after a short quiet time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/Host.h"

namespace endscreen {

struct DecodedKey {
  // Ctrl-Break: terminals have no Break key, so Ctrl-\ stands for it.
  bool Break = false;
  KeystrokeWord Word = 0;
  friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

class KeyDecoder {
 public:
  // Takes the next byte from the terminal; appends the keys it completes to out.
  void Feed(uint8_t byte, std::vector<DecodedKey>& out);
  void Feed(const uint8_t* bytes, size_t count, std::vector<DecodedKey>& out) {
    for (size_t i = 0; i < count; ++i) Feed(bytes[i], out);
  }
  // True while the bytes taken so far are the start of a sequence (a held ESC among them).
  // (Not inside a paste, which only its end mark ends.)
  bool Pending() const { return state_ != State::Ground && state_ != State::Paste; }
  // No more bytes came for a while: what is held is complete as it stands (a lone ESC is Esc).
  void Flush(std::vector<DecodedKey>& out);

 private:
  enum class State : uint8_t { Ground, Escape, Csi, LinuxFunction, Ss3, Utf8, Paste, MouseReport };

  void Ground(uint8_t byte, std::vector<DecodedKey>& out);
  // The keys a finished sequence names (KeyDecoderSequences.cpp).
  void DispatchCsi(uint8_t final_byte, std::vector<DecodedKey>& out);
  void DispatchSs3(uint8_t final_byte, std::vector<DecodedKey>& out);
  // The numeric parameter at index, or fallback when it is missing or empty.
  unsigned Parameter(size_t index, unsigned fallback) const;
  void Reset();

  static constexpr size_t kMaxParameters = 4;
  static constexpr unsigned kMaxParameterValue = 0x10FFFF;

  State state_ = State::Ground;
  bool meta_ = false;           // an ESC prefix (Alt) came before the sequence or key
  bool private_ = false;        // the CSI began with < = > ?: a report, not a key
  bool overflow_ = false;       // too many parameters, or an intermediate byte: not a key we know
  size_t parameter_count_ = 0;  // parameters begun so far
  unsigned parameters_[kMaxParameters] = {};
  bool parameter_given_[kMaxParameters] = {};
  bool in_subparameter_ = false;
  size_t sequence_bytes_ = 0;  // bytes of the sequence after ESC [ or ESC O
  uint32_t utf8_code_ = 0;
  uint8_t utf8_left_ = 0;
  uint8_t paste_matched_ = 0;     // bytes of the paste's end mark seen so far
  uint8_t mouse_bytes_left_ = 0;  // of an X10 mouse report
};

}  // namespace endscreen
