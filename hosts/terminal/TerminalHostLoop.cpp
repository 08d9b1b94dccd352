// The host's loop: what the terminal sends (keys, and the replies to the host's questions, told
// apart before the key decoder sees anything), the signals, and the waits, bounded, for either.
#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "hosts/terminal/TerminalHost.h"

namespace endscreen {

namespace {

// How long a lone ESC waits for the rest of a sequence, from its own arrival. A terminal sends a
// sequence in one burst; a person cannot type Esc and [ this fast.
constexpr int64_t kEscapeDelayNs = 40'000'000;
// A terminal that has answered nothing yet may still be on its way this long after the first
// question; after that the end does not wait for it.
constexpr int64_t kFirstAnswerGraceNs = 250'000'000;

int64_t NowNs() { return MonotonicNanoseconds(); }

}  // namespace

void TerminalHost::HandleReplies(int64_t now_ns) {
  for (const TerminalReply& reply : replies_) {
    switch (reply.Kind) {
      case ReplyKind::Status:
        link_.StatusAnswered(now_ns);
        break;
      case ReplyKind::Attributes: {
        const bool first_round = !link_.FirstRoundDone();
        link_.AttributesAnswered(now_ns);
        if (!first_round) break;
        // Everything the start-up round asked is answered by now: the terminal's word on 24-bit
        // colour goes over the environment's.
        if (true_colour_ == TrueColourAnswer::Yes) {
          painter_.SetDepth(ColourDepth::TrueColour);
        } else if (true_colour_ == TrueColourAnswer::No &&
                   painter_.Depth() == ColourDepth::TrueColour) {
          painter_.SetDepth(ColourDepth::Palette256);
        }
        if (painter_.Depth() != text_painter_.Depth()) {
          text_painter_ = TextPainter(painter_.Depth());
          repaint_ = true;
          frame_waiting_ = true;
        }
        break;
      }
      case ReplyKind::KeyboardFlags:
        keyboard_protocol_ = true;
        // (Not while the terminal is being handed back: the answer may come that late.)
        if (alternate_screen_ && !closing_keyboard_ && !finishing_) KeyboardMode(true);
        break;
      case ReplyKind::ModeReport:
        // 1 set, 2 reset, 3 and 4 the same for good; 0 not known (left as assumed).
        if (reply.Second >= 1 && reply.Second <= 4) {
          const bool set = reply.Second == 1 || reply.Second == 3;
          if (reply.First == 2004) paste_was_set_ = set;
          if (reply.First == 1007) alternate_scroll_was_set_ = set;
          UpdateRestore();
        }
        break;
      case ReplyKind::String: {
        const TrueColourAnswer answer = ReadTrueColourAnswer(reply);
        if (answer == TrueColourAnswer::Yes ||
            (answer == TrueColourAnswer::No && true_colour_ == TrueColourAnswer::None)) {
          true_colour_ = answer;
        }
        break;
      }
    }
  }
  replies_.clear();
}

bool TerminalHost::Read(int64_t now_ns) {
  uint8_t bytes[512];
  bool readable = true;
  while (input_ready_) {
    const ssize_t count = read(session_.Tty(), bytes, sizeof bytes);
    if (count < 0 && errno == EINTR) continue;
    // Less than asked for: the queue is empty now (or the terminal is gone, which is for the
    // signals it sends to tell).
    if (count < static_cast<ssize_t>(sizeof bytes)) input_ready_ = false;
    // (With VMIN and VTIME 0 an empty queue reads as 0 bytes, not as the end: a hang-up shows as
    // POLLHUP or EIO.)
    if (count < 0 && errno == EIO) readable = false;
    if (count <= 0) break;
    splitter_.Feed(bytes, static_cast<size_t>(count), now_ns, key_bytes_, replies_);
  }
  HandleReplies(now_ns);
  return readable;
}

bool TerminalHost::AnswersExpected(int64_t now_ns) const {
  if (!link_.Owed() || link_.IsGone()) return false;
  // A terminal that has answered nothing is not waited for once it has had time to.
  if (!link_.HeardFrom()) {
    return now_ns < link_.FirstQuestionAt() + kFirstAnswerGraceNs;
  }
  return true;
}

void TerminalHost::ReadInput(int64_t now_ns) {
  // Once the program has its last key, what is typed stays in the terminal's queue for the shell;
  // only the answers still owed are read (and whatever came before them).
  if (keyboard_closed_ || (closing_keyboard_ && !AnswersExpected(now_ns))) return;
  if (!Read(now_ns)) TerminalGone();
  if (!key_bytes_.empty()) {
    last_key_ns_ = now_ns;
    decoder_.Feed(key_bytes_.data(), key_bytes_.size(), decoded_);
    key_bytes_.clear();
  }
  // Nothing followed what is held: a lone ESC is Esc, timed from its own arrival.
  if (splitter_.Holding() && now_ns >= splitter_.HeldDeadline(kEscapeDelayNs)) {
    splitter_.Release(key_bytes_);
    decoder_.Feed(key_bytes_.data(), key_bytes_.size(), decoded_);
    key_bytes_.clear();
    decoder_.Flush(decoded_);
  } else if (!splitter_.Holding() && decoder_.Pending() &&
             now_ns - last_key_ns_ >= kEscapeDelayNs) {
    decoder_.Flush(decoded_);
  }
  for (const DecodedKey& key : decoded_) {
    if (key.Break) {
      keys_.PressBreak();
    } else {
      keys_.Type(key.Word);
    }
  }
  decoded_.clear();
}

void TerminalHost::Finish(int64_t most_ns) {
  // An interrupt key makes the line discipline throw away what is queued for the terminal, and
  // with it questions that will never be answered. So the last question asks for the device
  // attributes, whose answer tells itself from theirs: once it is in, every answer still to come
  // has come.
  int64_t now = NowNs();
  if (AnswersExpected(now)) link_.FenceIfNeeded(now);
  const int64_t end = now + most_ns;
  finishing_ = true;
  for (;;) {
    now = NowNs();
    link_.Drain(now);
    if (link_.IsGone()) TerminalGone();
    const bool waiting = AnswersExpected(now);
    if (waiting) {
      // The answers must not be left for the shell to read.
      input_ready_ = true;
      // EIO: the terminal is the shell's again (this process is in the background now), and what
      // is still to come is for it.
      if (!Read(now)) link_.Forget();
      key_bytes_.clear();
    }
    if ((link_.Empty() && !AnswersExpected(now)) || now >= end) break;
    pollfd watched{session_.Tty(), static_cast<short>(link_.Empty() ? POLLIN : POLLOUT | POLLIN),
                   0};
    poll(&watched, 1, 10);
    if (watched.revents & POLLOUT) link_.SetWritable();
    if (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) TerminalGone();
  }
  finishing_ = false;
}

void TerminalHost::Pump(int64_t deadline_ns) {
  for (;;) {
    const PendingSignals signals = session_.TakeSignals(wake_ready_);
    wake_ready_ = false;
    if (signals.Stop) Suspend();
    if (signals.Resumed) Resume(false);  // continued after a stop the host did not see
    if (signals.Resize) {
      Refit();
      if (mode_ == VideoMode::Graphics320x200) Present();
    }
    const int64_t now = NowNs();
    ReadInput(now);
    link_.Drain(now);
    if (link_.IsGone()) TerminalGone();
    if (frame_waiting_ && !link_.Busy()) Present();
    if (closing_keyboard_ && !keyboard_closed_ && !AnswersExpected(now)) CloseKeyboard();
    // After the last key Ctrl-\ comes through the line discipline; before, it is read as a key,
    // and a SIGQUIT is someone else's request to end.
    if (signals.Quit && keyboard_closed_) keys_.PressBreak();
    // The program's hook ends the run; held until it has one.
    if (signals.Interrupt || (signals.Quit && !keyboard_closed_)) keys_.RaiseInterrupt();
    if (deadline_ns == 0) return;
    if (deadline_ns < 0 && keys_.Waiting()) return;
    if (deadline_ns > 0 && now >= deadline_ns) return;

    int64_t wait_ns = deadline_ns > 0 ? deadline_ns - now : -1;
    const auto sooner = [&](int64_t at) {
      const int64_t ns = at - now;
      if (wait_ns < 0 || ns < wait_ns) wait_ns = std::max<int64_t>(ns, 0);
    };
    if (splitter_.Holding()) sooner(splitter_.HeldDeadline(kEscapeDelayNs));
    if (decoder_.Pending()) sooner(last_key_ns_ + kEscapeDelayNs);
    if (link_.GiveUpAt() != 0) sooner(link_.GiveUpAt());
    if (closing_keyboard_ && !keyboard_closed_ && link_.Owed() && !link_.HeardFrom()) {
      sooner(link_.FirstQuestionAt() + kFirstAnswerGraceNs);
    }
    const bool reading = !keyboard_closed_ && !(closing_keyboard_ && !AnswersExpected(now));
    pollfd watched[2] = {
        {session_.WakeDescriptor(), POLLIN, 0},
        {session_.Tty(), static_cast<short>((reading ? POLLIN : 0) | (link_.Empty() ? 0 : POLLOUT)),
         0}};
    timespec timeout{wait_ns / 1'000'000'000, wait_ns % 1'000'000'000};
    if (link_.IsGone()) watched[1].fd = -1;
    if (ppoll(watched, 2, wait_ns < 0 ? nullptr : &timeout, nullptr) < 0) continue;
    // What poll says spares the reads and writes that would only find nothing to do.
    wake_ready_ = watched[0].revents != 0;
    input_ready_ = (watched[1].revents & POLLIN) != 0;
    if (watched[1].revents & POLLOUT) link_.SetWritable();
    if (watched[1].revents & (POLLHUP | POLLERR | POLLNVAL)) TerminalGone();
  }
}

}  // namespace endscreen
