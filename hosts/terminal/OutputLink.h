// The way out to the terminal: the bytes queued for it, written as fast as it takes them, and the
// flow control that keeps the picture from running ahead of the link.
//
// The program never waits for the terminal. The descriptor is non-blocking; what is queued is
// written while the host goes on reading keys and signals. A pty accepts some 20 KiB before a
// write would block, whatever the link behind it carries (and sshd drains it at once into its own
// buffers), so the kernel cannot say how far the terminal is behind. The terminal itself can: a
// frame is followed by a request for a status report (CSI 5 n), which the terminal answers
// (CSI 0 n) once it has taken the whole frame. At most one frame is on its way. The question goes
// after the frame's synchronized update, never inside it: a terminal may hold back everything
// inside one until its end.
//
// The answers also measure the link: the quickest answer is its round trip, and a frame's bytes
// over the rest of its answer's delay its rate. When a frame takes longer than a frame period to
// drain, an update is capped at what the link carries in kUpdateSeconds, so that a key or Ctrl-C
// never waits behind more than that; until the first frame has been answered, at a few KiB.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace endscreen {

class OutputLink {
 public:
  explicit OutputLink(int tty);

  // Appends to the output (a frame is encoded straight into Out()).
  std::string& Out() { return out_; }
  void Queue(const char* bytes, size_t length) { out_.append(bytes, length); }
  void Queue(const char* bytes);
  bool Empty() const { return out_.empty(); }
  // What is queued and not written yet.
  std::string_view Unwritten() const {
    return std::string_view(out_).substr(std::min(out_start_, out_.size()));
  }

  // A frame has been appended since `begin` (the size of Out() before it): the question follows.
  void FrameQueued(size_t begin, int64_t now_ns);
  // Asks for the device attributes (CSI c), whose answer comes after every answer owed before
  // it: after a flush, or at the end, it says that nothing more is to come.
  void AskAttributes(int64_t now_ns);
  // The start-up round: a status request and the attributes behind it. A terminal that answers
  // the attributes first does not answer status reports, and is not asked again.
  void AskFirstRound(int64_t now_ns);

  void StatusAnswered(int64_t now_ns);
  void AttributesAnswered(int64_t now_ns);
  // Whether the start-up round has been answered (or given up on).
  bool FirstRoundDone() const { return first_round_done_; }

  // A frame is on its way: the next is not encoded until it has arrived.
  bool Busy() const;
  // Answers are still owed (questions asked and not answered, or an attributes request).
  bool Owed() const { return unanswered_ > 0 || attributes_owed_ > 0; }
  // Whether the terminal is asked at all (until it is found not to answer).
  bool Asking() const { return asking_; }
  bool EverAnswered() const { return answered_once_; }
  // Whether any question has been answered at all.
  bool HeardFrom() const { return answered_once_ || attributes_answered_once_; }
  // From the last frame's encoding to its answer.
  int64_t FrameDelay() const { return frame_delay_ns_; }
  // When, with no answer yet, the terminal is taken not to answer at all (0: not waiting).
  int64_t GiveUpAt() const;
  int64_t FirstQuestionAt() const { return first_question_ns_; }
  // Status answers are owed and no attributes request stands behind them: one is asked.
  void FenceIfNeeded(int64_t now_ns) {
    if (unanswered_ > 0 && attributes_owed_ == 0) AskAttributes(now_ns);
  }
  // The most bytes an update may take now (SIZE_MAX while the link keeps up).
  size_t UpdateBudget() const;
  double BytesPerSecond() const { return rate_; }
  int64_t RoundTrip() const { return round_trip_ns_; }

  // Writes what the terminal takes now.
  void Drain(int64_t now_ns);
  // Whether a write may find room (false once one found none, true again when poll says so).
  void SetWritable() { writable_ = true; }
  // Drops the output not yet written, from the next escape sequence on (the one being written is
  // finished, so the terminal is never left inside a sequence).
  void DropUnwritten();
  // Leaving the picture: everything not yet taken by the terminal's side of the pty is thrown
  // away too (tcflush), and no answer is counted on; the caller follows with bytes that begin
  // with an escape sequence and then asks for the attributes.
  void Flush();
  // No answer is owed any more (after a stop, or when the terminal is the shell's again).
  void Forget();
  // The terminal has gone: nothing more is written or waited for.
  void Gone();
  bool IsGone() const { return gone_; }
  bool WriteFailed() const { return write_failed_; }

  static constexpr double kUpdateSeconds = 0.15;

 private:
  int tty_;
  std::string out_;
  size_t out_start_ = 0;
  bool writable_ = true;
  bool gone_ = false;
  bool write_failed_ = false;

  int unanswered_ = 0;       // status requests asked and not answered
  int attributes_owed_ = 0;  // attributes requests asked and not answered
  bool asking_ = true;
  bool answered_once_ = false;
  bool attributes_answered_once_ = false;
  bool first_round_asked_ = false;
  bool first_round_done_ = false;
  int64_t first_question_ns_ = 0;

  // The frame on its way: when it was queued and its size.
  int64_t frame_queued_ns_ = 0;
  size_t frame_bytes_ = 0;
  int64_t frame_delay_ns_ = 0;
  int64_t round_trip_ns_ = -1;  // the quickest answer so far
  double rate_ = 0;             // bytes per second, from the frames' answers
  bool capped_ = false;         // the last frame took longer than a frame period to drain
  bool measured_ = false;       // a frame's answer has measured the link
};

}  // namespace endscreen
