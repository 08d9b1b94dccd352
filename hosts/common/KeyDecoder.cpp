// The decoder's state machine: bytes into escape sequences, UTF-8 characters, pastes and mouse
// reports; what a finished sequence means is read in KeyDecoderSequences.cpp.
#include "hosts/common/KeyDecoder.h"

#include "hosts/common/KeyDecoderWords.h"
#include "hosts/common/PcKeyboard.h"

namespace endscreen {

using namespace key_decoder;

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
