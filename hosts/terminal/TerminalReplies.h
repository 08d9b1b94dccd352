// The terminal's input carries two streams: the keys typed, and the terminal's replies to the
// host's own questions (status reports, device attributes, keyboard flags, mode reports, and the
// DCS strings that answer capability and setting requests). ReplySplitter takes the replies out
// before the key decoder sees anything, so that a reply never reads as a key, never restarts the
// quiet time that tells a lone Esc from the start of a sequence, and never joins an Esc typed
// just before it (ESC followed by a reply's ESC [ would read as Alt and a sequence).
//
// The bytes that could begin a reply (ESC, ESC [, ESC [ digits, ESC P) are held until the next
// byte decides; a reply is recognised by its form, which no key sequence has: CSI digits n,
// CSI ? ... with a final byte (c, u, $ y, ...), and DCS ... ST.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace endscreen {

enum class ReplyKind : uint8_t {
  Status,         // CSI Ps n: the device status report
  Attributes,     // CSI ? ... c: the device attributes
  KeyboardFlags,  // CSI ? flags u: the terminal has the progressive keyboard protocol
  ModeReport,     // CSI ? mode ; value $ y: whether a private mode is set (1) or reset (2)
  String,         // DCS ... ST: a capability or setting request's answer, Text holds its body
};

struct TerminalReply {
  ReplyKind Kind = ReplyKind::Status;
  unsigned First = 0;   // the first parameter (the mode, the flags, the status)
  unsigned Second = 0;  // the second (the mode's value)
  uint8_t Length = 0;   // of Text
  char Text[95] = {};
};

class ReplySplitter {
 public:
  // The bytes read at now_ns: key bytes are appended to keys, replies to replies.
  void Feed(const uint8_t* bytes, size_t count, int64_t now_ns, std::vector<uint8_t>& keys,
            std::vector<TerminalReply>& replies);
  // True while bytes are held that may begin a reply.
  bool Holding() const { return state_ != State::Ground; }
  // When what is held is to be taken as it stands, if nothing has followed: a lone ESC (or
  // ESC [, ESC P) after the escape delay, as the key it is; a reply cut short much later.
  int64_t HeldDeadline(int64_t escape_delay_ns) const;
  // Nothing followed: the held bytes go to keys as they are (a lone ESC is then Esc for the
  // decoder to flush), except a reply's body, which is dropped.
  void Release(std::vector<uint8_t>& keys);

 private:
  enum class State : uint8_t { Ground, Escape, Csi, CsiDigits, PrivateCsi, DcsStart, Dcs, DcsEnd };

  void Hold(uint8_t byte) {
    if (held_length_ < sizeof held_) held_[held_length_++] = byte;
  }
  void GiveHeld(std::vector<uint8_t>& keys);
  void Parameter(uint8_t byte);
  void Ground(uint8_t byte, int64_t now_ns, std::vector<uint8_t>& keys);

  State state_ = State::Ground;
  int64_t held_since_ns_ = 0;
  uint8_t held_[24] = {};
  uint8_t held_length_ = 0;
  bool dollar_ = false;
  unsigned parameters_[2] = {};
  uint8_t parameter_count_ = 0;
  TerminalReply string_;
};

// What a DCS answer says of 24-bit colour.
enum class TrueColourAnswer : uint8_t { None, Yes, No };
// The answer to XTGETTCAP for RGB or Tc ("1+r..." has it, "0+r..." has not), or to DECRQSS for
// the SGR after setting the colour 1;2;3 ("1$r...38:2::1:2:3m" kept it, a palette colour did not).
TrueColourAnswer ReadTrueColourAnswer(const TerminalReply& reply);

}  // namespace endscreen
