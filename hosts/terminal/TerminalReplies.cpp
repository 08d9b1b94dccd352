#include "hosts/terminal/TerminalReplies.h"

#include <string_view>

namespace endscreen {

namespace {

// A reply cut short by the link is given this long to finish before it is dropped.
constexpr int64_t kReplyPatienceNs = 500'000'000;

bool IsDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

}  // namespace

void ReplySplitter::GiveHeld(std::vector<uint8_t>& keys) {
  keys.insert(keys.end(), held_, held_ + held_length_);
  held_length_ = 0;
  state_ = State::Ground;
}

void ReplySplitter::Parameter(uint8_t byte) {
  if (byte == ';') {
    if (parameter_count_ == 0) parameter_count_ = 1;
    if (parameter_count_ < 2) ++parameter_count_;
    return;
  }
  if (!IsDigit(byte)) return;
  if (parameter_count_ == 0) parameter_count_ = 1;
  unsigned& value = parameters_[parameter_count_ - 1];
  if (value < 100000) value = value * 10 + static_cast<unsigned>(byte - '0');
}

void ReplySplitter::Ground(uint8_t byte, int64_t now_ns, std::vector<uint8_t>& keys) {
  if (byte != 0x1B) {
    keys.push_back(byte);
    return;
  }
  state_ = State::Escape;
  held_since_ns_ = now_ns;
  held_length_ = 0;
  Hold(byte);
}

void ReplySplitter::Feed(const uint8_t* bytes, size_t count, int64_t now_ns,
                         std::vector<uint8_t>& keys, std::vector<TerminalReply>& replies) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t byte = bytes[i];
    switch (state_) {
      case State::Ground:
        Ground(byte, now_ns, keys);
        break;

      case State::Escape:
        if (byte == '[' || byte == 'P') {
          Hold(byte);
          state_ = byte == '[' ? State::Csi : State::DcsStart;
        } else {
          // ESC ESC gives the first one to the decoder (Esc, or Alt with what follows) and holds
          // the second, which may begin a reply.
          GiveHeld(keys);
          Ground(byte, now_ns, keys);
        }
        break;

      case State::Csi:
        parameters_[0] = parameters_[1] = 0;
        parameter_count_ = 0;
        dollar_ = false;
        if (byte == '?') {
          state_ = State::PrivateCsi;  // no key sequence has this form
        } else if (IsDigit(byte)) {
          Hold(byte);
          Parameter(byte);
          state_ = State::CsiDigits;
        } else {
          GiveHeld(keys);
          Ground(byte, now_ns, keys);
        }
        break;

      case State::CsiDigits:
        if (byte == 'n') {
          TerminalReply reply;
          reply.Kind = ReplyKind::Status;
          reply.First = parameters_[0];
          replies.push_back(reply);
          held_length_ = 0;
          state_ = State::Ground;
        } else if (IsDigit(byte) && held_length_ < sizeof held_) {
          Hold(byte);
          Parameter(byte);
        } else {
          // A key sequence (ESC [ 1 ; 5 A, ESC [ 200 ~): the decoder's.
          GiveHeld(keys);
          Ground(byte, now_ns, keys);
        }
        break;

      case State::PrivateCsi:
        if ((byte >= '0' && byte <= '9') || byte == ';' || byte == ':') {
          Parameter(byte);
        } else if (byte == '$') {
          dollar_ = true;
        } else if (byte >= 0x40 && byte <= 0x7E) {
          TerminalReply reply;
          reply.First = parameters_[0];
          reply.Second = parameters_[1];
          bool known = true;
          if (byte == 'c') {
            reply.Kind = ReplyKind::Attributes;
          } else if (byte == 'u') {
            reply.Kind = ReplyKind::KeyboardFlags;
          } else if (byte == 'y' && dollar_) {
            reply.Kind = ReplyKind::ModeReport;
          } else {
            known = false;  // a report the host did not ask for: no key either
          }
          if (known) replies.push_back(reply);
          held_length_ = 0;
          state_ = State::Ground;
        } else if (byte == 0x1B) {
          Ground(byte, now_ns, keys);  // cut short by a new sequence
        } else if (byte < 0x20) {
          held_length_ = 0;
          state_ = State::Ground;
          keys.push_back(byte);
        }
        break;

      case State::DcsStart:
        // Answers to requests begin with their status digit; ESC P and anything else is Alt+P.
        if (byte == '0' || byte == '1') {
          string_ = TerminalReply{};
          string_.Kind = ReplyKind::String;
          string_.Text[string_.Length++] = static_cast<char>(byte);
          held_length_ = 0;
          state_ = State::Dcs;
        } else {
          GiveHeld(keys);
          Ground(byte, now_ns, keys);
        }
        break;

      case State::Dcs:
        if (byte == 0x1B) {
          state_ = State::DcsEnd;
        } else if (string_.Length < sizeof string_.Text) {
          string_.Text[string_.Length++] = static_cast<char>(byte);
        }
        break;

      case State::DcsEnd:
        if (byte == '\\') {
          replies.push_back(string_);
          state_ = State::Ground;
        } else {
          // Not the string terminator: the string is cut short, and this ESC begins anew.
          state_ = State::Ground;
          Ground(0x1B, now_ns, keys);
          --i;
        }
        break;
    }
  }
}

int64_t ReplySplitter::HeldDeadline(int64_t escape_delay_ns) const {
  switch (state_) {
    case State::Escape:
    case State::Csi:
    case State::DcsStart:
      return held_since_ns_ + escape_delay_ns;
    default:
      return held_since_ns_ + kReplyPatienceNs;
  }
}

void ReplySplitter::Release(std::vector<uint8_t>& keys) {
  switch (state_) {
    case State::Escape:
    case State::Csi:
    case State::CsiDigits:
    case State::DcsStart:
      GiveHeld(keys);
      break;
    default:
      held_length_ = 0;
      state_ = State::Ground;
      break;
  }
}

TrueColourAnswer ReadTrueColourAnswer(const TerminalReply& reply) {
  if (reply.Kind != ReplyKind::String) return TrueColourAnswer::None;
  const std::string_view text(reply.Text, reply.Length);
  if (text.starts_with("1+r")) {
    // XTGETTCAP: RGB (524742) or Tc (5463), hex-encoded, with or without a value. A terminal
    // lacking them may still draw 24-bit colour, so "0+r" says nothing.
    return text.find("524742") != std::string_view::npos ||
                   text.find("5463") != std::string_view::npos
               ? TrueColourAnswer::Yes
               : TrueColourAnswer::None;
  }
  if (text.starts_with("1$r") && text.ends_with("m")) {
    // DECRQSS for SGR after 38;2;1;2;3 was set: the colour kept, in either form, or a palette
    // index the terminal put in its place.
    for (const std::string_view kept : {"38:2::1:2:3", "38:2:1:2:3", "38;2;1;2;3"}) {
      if (text.find(kept) != std::string_view::npos) return TrueColourAnswer::Yes;
    }
    return TrueColourAnswer::No;
  }
  return TrueColourAnswer::None;
}

}  // namespace endscreen
