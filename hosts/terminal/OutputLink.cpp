#include "hosts/terminal/OutputLink.h"

#include <errno.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "hosts/common/FrameClock.h"

namespace endscreen {

namespace {

constexpr char kQuestion[] = "\x1b[5n";
constexpr char kAttributesQuestion[] = "\x1b[c";
// A terminal that has not answered its first question in this time does not answer at all (one
// that answers the attributes but not the status report is found at once).
constexpr int64_t kFirstAnswerNs = 3'000'000'000;
constexpr int64_t kFramePeriodNs = kNanosecondsPerSecond / kTicksPerSecond;
// Whatever the link, an update may take this much: a row or two of the widest picture.
constexpr size_t kLeastBudget = 2048;
// Until a frame's answer has measured the link, an update takes no more than this: 0.2 s of a
// slow link (a local terminal answers within a millisecond, and is measured at once).
constexpr size_t kFirstBudget = 4096;

}  // namespace

OutputLink::OutputLink(int tty) : tty_(tty) { out_.reserve(1 << 16); }

void OutputLink::Queue(const char* bytes) { out_.append(bytes, std::strlen(bytes)); }

void OutputLink::FrameQueued(size_t begin, int64_t now_ns) {
  if (!asking_ || gone_) return;
  frame_bytes_ = out_.size() - std::min(begin, out_.size());
  frame_queued_ns_ = now_ns;
  out_ += kQuestion;
  if (first_question_ns_ == 0) first_question_ns_ = now_ns;
  ++unanswered_;
}

void OutputLink::AskAttributes(int64_t now_ns) {
  if (gone_) return;
  out_ += kAttributesQuestion;
  if (first_question_ns_ == 0) first_question_ns_ = now_ns;
  ++attributes_owed_;
}

void OutputLink::AskFirstRound(int64_t now_ns) {
  FrameQueued(out_.size(), now_ns);
  AskAttributes(now_ns);
  first_round_asked_ = true;
}

void OutputLink::StatusAnswered(int64_t now_ns) {
  answered_once_ = true;
  if (unanswered_ == 0 || --unanswered_ > 0) return;
  frame_delay_ns_ = now_ns - frame_queued_ns_;
  if (round_trip_ns_ < 0 || frame_delay_ns_ < round_trip_ns_) round_trip_ns_ = frame_delay_ns_;
  // What the frame's bytes took beyond the round trip is the link's rate.
  const int64_t draining = frame_delay_ns_ - round_trip_ns_;
  capped_ = draining > kFramePeriodNs;
  if (frame_bytes_ > 0) measured_ = true;
  if (frame_bytes_ > 0 && draining > 0) {
    const double sample = static_cast<double>(frame_bytes_) * 1e9 / static_cast<double>(draining);
    rate_ = rate_ == 0 ? sample : (rate_ + sample) / 2;
  }
}

void OutputLink::AttributesAnswered(int64_t) {
  attributes_answered_once_ = true;
  if (first_round_asked_ && !first_round_done_) {
    first_round_done_ = true;
    // The attributes came before the status report: the terminal does not answer those.
    if (!answered_once_) asking_ = false;
  }
  // Every answer owed before the attributes has come, or never will.
  if (attributes_owed_ > 0) --attributes_owed_;
  if (attributes_owed_ == 0) unanswered_ = 0;
}

bool OutputLink::Busy() const {
  // The first frame waits for the whole start-up round: what the terminal says of itself decides
  // how the picture is drawn.
  return asking_ && (unanswered_ > 0 || (first_round_asked_ && !first_round_done_));
}

int64_t OutputLink::GiveUpAt() const {
  const bool first_round_open = first_round_asked_ && !first_round_done_;
  if (!first_round_open && (answered_once_ || !asking_ || unanswered_ == 0)) return 0;
  return first_question_ns_ + kFirstAnswerNs;
}

size_t OutputLink::UpdateBudget() const {
  if (!measured_) return kFirstBudget;
  if (!capped_ || rate_ <= 0) return SIZE_MAX;
  return std::max(kLeastBudget, static_cast<size_t>(rate_ * kUpdateSeconds));
}

void OutputLink::Drain(int64_t now_ns) {
  while (writable_ && out_start_ < out_.size()) {
    const ssize_t written = write(tty_, out_.data() + out_start_, out_.size() - out_start_);
    if (written > 0) {
      out_start_ += static_cast<size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      writable_ = false;  // until poll says there is room
    } else {
      write_failed_ = true;
      Gone();
    }
  }
  if (out_start_ == out_.size()) {
    out_.clear();
    out_start_ = 0;
  }
  // A terminal that never answered is taken not to answer at all.
  const int64_t give_up = GiveUpAt();
  if (give_up != 0 && now_ns >= give_up) {
    if (!answered_once_) {
      asking_ = false;
      unanswered_ = 0;
    }
    if (first_round_asked_ && !first_round_done_) attributes_owed_ = 0;
    first_round_done_ = true;
  }
}

void OutputLink::DropUnwritten() {
  const size_t next_escape = out_.find('\x1b', out_start_ + 1);
  if (next_escape == std::string::npos) return;
  // The questions dropped with it are never asked.
  for (size_t at = out_.find(kQuestion, next_escape); at != std::string::npos;
       at = out_.find(kQuestion, at + 1)) {
    if (unanswered_ > 0) --unanswered_;
  }
  for (size_t at = out_.find(kAttributesQuestion, next_escape); at != std::string::npos;
       at = out_.find(kAttributesQuestion, at + 1)) {
    if (attributes_owed_ > 0) --attributes_owed_;
  }
  out_.resize(next_escape);
}

void OutputLink::Flush() {
  tcflush(tty_, TCOFLUSH);
  out_.clear();
  out_start_ = 0;
  unanswered_ = 0;
  attributes_owed_ = 0;
  first_round_done_ = true;
}

void OutputLink::Forget() {
  unanswered_ = 0;
  attributes_owed_ = 0;
}

void OutputLink::Gone() {
  gone_ = true;
  writable_ = false;
  out_.clear();
  out_start_ = 0;
  unanswered_ = 0;
  attributes_owed_ = 0;
}

}  // namespace endscreen
