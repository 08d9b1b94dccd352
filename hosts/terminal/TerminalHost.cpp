#include "hosts/terminal/TerminalHost.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "hosts/common/VgaColours.h"

namespace endscreen {

namespace {

// How long a lone ESC waits for the rest of a sequence. A terminal sends a sequence in one burst;
// a person cannot type Esc and [ this fast.
constexpr int64_t kEscapeDelayNs = 40'000'000;
// A terminal that has not answered its first question in this time does not answer at all.
constexpr int64_t kFirstAnswerNs = 3'000'000'000;
// While the picture tears apart after the last key, frames still go out if the terminal took the
// last one this quickly; on a slower link they are dropped and the credits follow at once.
constexpr int64_t kQuickFrameNs = 30'000'000;
// At the end and before a stop: how long the terminal may take for what is still on its way.
constexpr int64_t kFinishNs = 2'000'000'000;
// Ctrl-\: the quit character, which this host reads as Ctrl-Break.
constexpr cc_t kBreakCharacter = 0x1C;

constexpr char kQuestion[] = "\x1b[5n";
constexpr char kAnswer[] = "\x1b[0n";
constexpr char kEnterGraphics[] = "\x1b[?1049h\x1b[?25l\x1b[0m";
constexpr char kLeaveGraphics[] = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr char kLeaveText[] = "\x1b[0m\x1b[?25h";

// What the signal handlers share with the host. A signal handler may touch only this, and only
// with async-signal-safe calls.
struct SignalShared {
  int tty = -1;
  termios saved{};
  bool have_saved = false;
  char restore[64] = {};
  volatile size_t restore_length = 0;
  int wake_read = -1;
  int wake_write = -1;
  volatile sig_atomic_t interrupt = 0;
  volatile sig_atomic_t quit = 0;
  volatile sig_atomic_t resize = 0;
  volatile sig_atomic_t stop = 0;
  volatile sig_atomic_t resumed = 0;
};
SignalShared g_signals;

void Wake() {
  const int saved_errno = errno;
  const char byte = 0;
  if (write(g_signals.wake_write, &byte, 1) < 0) {
    // The pipe is full: the host is awake already.
  }
  errno = saved_errno;
}

extern "C" void OnInterruptSignal(int) {
  g_signals.interrupt = 1;
  Wake();
}

extern "C" void OnQuitSignal(int) {
  g_signals.quit = 1;
  Wake();
}

extern "C" void OnResizeSignal(int) {
  g_signals.resize = 1;
  Wake();
}

extern "C" void OnStopSignal(int) {
  g_signals.stop = 1;
  Wake();
}

extern "C" void OnContinueSignal(int) {
  g_signals.resumed = 1;
  Wake();
}

// A crash: hand the terminal back (screen and settings) with the sequence saved for this moment,
// then let the signal do what it would have done.
extern "C" void OnCrashSignal(int signal_number) {
  if (g_signals.tty >= 0) {
    // The descriptor is non-blocking and its queue may be full: wait for room this once.
    const int flags = fcntl(g_signals.tty, F_GETFL);
    if (flags >= 0) fcntl(g_signals.tty, F_SETFL, flags & ~O_NONBLOCK);
    size_t done = 0;
    while (done < g_signals.restore_length) {
      const ssize_t written =
          write(g_signals.tty, g_signals.restore + done, g_signals.restore_length - done);
      if (written > 0) {
        done += static_cast<size_t>(written);
      } else if (written < 0 && errno == EINTR) {
        continue;
      } else {
        break;  // nothing more can be done from here
      }
    }
    if (g_signals.have_saved) tcsetattr(g_signals.tty, TCSANOW, &g_signals.saved);
  }
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void Install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal_number, &action, nullptr);
}

int64_t NowNs() { return MonotonicNanoseconds(); }

// The settings the host runs the terminal with. Keys arrive byte by byte, unechoed and
// untranslated (Enter stays CR, Ctrl-S and Ctrl-Q are keys). ISIG stays on, so the interrupt key is
// still the operating system's interrupt. The quit key (Ctrl-\) becomes a byte, this host's
// Ctrl-Break, and Ctrl-Z a key. The descriptor is non-blocking, so VMIN and VTIME only keep a
// read from waiting for more than what is there.
termios RawSettings(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace

TerminalHost::TerminalHost(int tty, ColourDepth depth)
    : tty_(tty), painter_(depth), text_painter_(depth) {
  for (TextCell& cell : text_) cell = {0x20, 0x07};
  colours_ = DefaultVgaPalette();
  out_.reserve(1 << 16);

  g_signals.tty = tty_;
  have_saved_ = tcgetattr(tty_, &saved_) == 0;
  g_signals.saved = saved_;
  g_signals.have_saved = have_saved_;
  int wake[2];
  if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) == 0) {
    g_signals.wake_read = wake[0];
    g_signals.wake_write = wake[1];
  }
  // The operating system's interrupt: the terminal's interrupt key (through the line discipline),
  // kill, and the terminal going away. The handlers only note it; the pump acts on it.
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    Install(signal_number, OnInterruptSignal, SA_RESTART);
  }
  Install(SIGQUIT, OnQuitSignal, SA_RESTART);
  Install(SIGWINCH, OnResizeSignal, SA_RESTART);
  Install(SIGTSTP, OnStopSignal, SA_RESTART);
  Install(SIGCONT, OnContinueSignal, SA_RESTART);
  for (int signal_number : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
    Install(signal_number, OnCrashSignal, SA_RESETHAND | SA_NODEFER);
  }
  signal(SIGPIPE, SIG_IGN);
  // A launcher may have held these back until a host took them over: this one has.
  sigset_t taken;
  sigemptyset(&taken);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT}) {
    sigaddset(&taken, signal_number);
  }
  sigprocmask(SIG_UNBLOCK, &taken, nullptr);
  tty_flags_ = fcntl(tty_, F_GETFL);
  TakeTerminal();
  Refit();
}

void TerminalHost::TakeTerminal() {
  if (tty_flags_ >= 0) fcntl(tty_, F_SETFL, tty_flags_ | O_NONBLOCK);
  ApplySettings();
}

void TerminalHost::ApplySettings() {
  if (!have_saved_) return;
  termios raw = RawSettings(saved_);
  // After the last key the line discipline raises the signals again: Ctrl-C as the interrupt,
  // Ctrl-\ as SIGQUIT, which is Ctrl-Break for the rest of the run.
  if (keyboard_closed_) raw.c_cc[VQUIT] = kBreakCharacter;
  // The picture has no newlines to translate: without output processing the kernel copies each
  // frame through instead of looking at every byte of it.
  if (alternate_screen_) raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // TCSANOW, not TCSAFLUSH: keys typed before the start are the program's to read.
  tcsetattr(tty_, TCSANOW, &raw);
}

void TerminalHost::GiveTerminalBack() {
  if (have_saved_) tcsetattr(tty_, TCSADRAIN, &saved_);
  if (tty_flags_ >= 0) fcntl(tty_, F_SETFL, tty_flags_);
}

void TerminalHost::SetRestoreSequence(const char* sequence) {
  // Shorten first, so that a signal in between writes a prefix that is still valid.
  g_signals.restore_length = 0;
  const size_t length = std::strlen(sequence);
  std::memcpy(g_signals.restore, sequence, length);
  g_signals.restore_length = length;
}

void TerminalHost::Queue(const char* bytes, size_t length) { out_.append(bytes, length); }

void TerminalHost::AskAfterFrame() {
  if (!asking_ || closing_keyboard_) return;
  out_ += kQuestion;
  if (!answered_once_ && first_question_ns_ == 0) first_question_ns_ = NowNs();
  ++unanswered_;
}

bool TerminalHost::Busy() const { return out_start_ < out_.size() || unanswered_ > 0; }

void TerminalHost::Drain(int64_t now_ns) {
  while (writable_ && out_start_ < out_.size()) {
    const size_t wanted = out_.size() - out_start_;
    const ssize_t written = write(tty_, out_.data() + out_start_, wanted);
    if (written > 0) {
      out_start_ += static_cast<size_t>(written);
      // Taking less than all means the queue is full: the next write waits for poll.
      if (static_cast<size_t>(written) < wanted) writable_ = false;
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      writable_ = false;  // until poll says there is room
    } else {
      TerminalGone();
    }
  }
  if (out_start_ == out_.size()) {
    out_.clear();
    out_start_ = 0;
  }
  // A terminal that never answered is taken not to answer at all.
  if (unanswered_ > 0 && !answered_once_ && first_question_ns_ != 0 &&
      now_ns - first_question_ns_ >= kFirstAnswerNs) {
    asking_ = false;
    unanswered_ = 0;
  }
}

void TerminalHost::TerminalGone() {
  // Nothing to draw on, no answer to wait for, no key to come: the terminal going away is the
  // operating system's interrupt, whether or not its hang-up signal reaches this process.
  if (!terminal_gone_) g_signals.interrupt = 1;
  terminal_gone_ = true;
  writable_ = false;
  input_ready_ = false;
  out_.clear();
  out_start_ = 0;
  unanswered_ = 0;
  fence_asked_ = false;
}

void TerminalHost::DropUnwritten() {
  const size_t next_escape = out_.find('\x1b', out_start_ + 1);
  if (next_escape == std::string::npos) return;
  // The questions dropped with it are never asked.
  size_t dropped_questions = 0;
  for (size_t at = out_.find(kQuestion, next_escape); at != std::string::npos;
       at = out_.find(kQuestion, at + 1)) {
    ++dropped_questions;
  }
  unanswered_ -= static_cast<int>(std::min<size_t>(dropped_questions, unanswered_));
  out_.resize(next_escape);
}

void TerminalHost::CountAnswers(const uint8_t* bytes, size_t count, int64_t now_ns) {
  for (size_t i = 0; i < count; ++i) {
    // The device attributes' answer, CSI ? digits and semicolons c, ends the wait at the end.
    const uint8_t byte = bytes[i];
    if (fence_match_ == 3 && byte == 'c') {
      fence_answered_ = true;
      fence_match_ = 0;
    } else if (fence_match_ == 3 && ((byte >= '0' && byte <= '9') || byte == ';')) {
    } else if (fence_match_ == 2 && byte == '?') {
      fence_match_ = 3;
    } else if (fence_match_ == 1 && byte == '[') {
      fence_match_ = 2;
    } else {
      fence_match_ = byte == 0x1B ? 1 : 0;
    }
    if (bytes[i] == static_cast<uint8_t>(kAnswer[answer_match_])) {
      if (++answer_match_ < 4) continue;
      answer_match_ = 0;
      answered_once_ = true;
      if (unanswered_ > 0 && --unanswered_ == 0) frame_delay_ns_ = now_ns - frame_queued_ns_;
    } else {
      answer_match_ = bytes[i] == 0x1B ? 1 : 0;
    }
  }
}

void TerminalHost::Finish(int64_t most_ns) {
  // An interrupt key makes the line discipline throw away what is queued for the terminal, and
  // with it questions that will never be answered. So the last question is another one, whose
  // answer tells itself from theirs: once it is in, every answer still to come has come.
  if (unanswered_ > 0) {
    Queue("\x1b[c");
    fence_asked_ = true;
    fence_answered_ = false;
  }
  const int64_t end = NowNs() + most_ns;
  for (;;) {
    const int64_t now = NowNs();
    Drain(now);
    if (unanswered_ > 0 || (fence_asked_ && !fence_answered_)) {
      // The answers must not be left for the shell to read.
      uint8_t bytes[256];
      ssize_t count;
      while ((count = read(tty_, bytes, sizeof bytes)) > 0) {
        CountAnswers(bytes, static_cast<size_t>(count), now);
      }
      // EIO: the terminal is the shell's again (this process is in the background now), and what
      // is still to come is for it.
      if (count < 0 && errno == EIO) fence_asked_ = false, unanswered_ = 0;
    }
    const bool waiting = !terminal_gone_ && (fence_asked_ ? !fence_answered_ : unanswered_ > 0);
    if ((out_.empty() && !waiting) || now >= end) return;
    pollfd watched{tty_, static_cast<short>(out_.empty() ? POLLIN : POLLOUT | POLLIN), 0};
    poll(&watched, 1, 10);
    if (watched.revents & POLLOUT) writable_ = true;
    if (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) TerminalGone();
  }
}

void TerminalHost::Refit() {
  winsize size{};
  int columns = 80;
  int rows = 24;
  if (ioctl(tty_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns = size.ws_col;
    rows = size.ws_row;
  }
  terminal_columns_ = columns;
  terminal_rows_ = rows;
  painter_.Fit(columns, rows);
  repaint_ = true;
  hint_shown_ = false;
}

void TerminalHost::ReadInput(int64_t now_ns) {
  // Once the program has its last key, what is typed stays in the terminal's queue for the shell;
  // only the answers still owed are read (and whatever came before them).
  if (keyboard_closed_ || (closing_keyboard_ && unanswered_ == 0)) return;
  uint8_t bytes[256];
  while (input_ready_) {
    const ssize_t count = read(tty_, bytes, sizeof bytes);
    if (count < 0 && errno == EINTR) continue;
    // Less than asked for: the queue is empty now (or the terminal is gone, which is for the
    // signals it sends to tell).
    if (count < static_cast<ssize_t>(sizeof bytes)) input_ready_ = false;
    // (With VMIN and VTIME 0 an empty queue reads as 0 bytes, not as the end: a hang-up shows as
    // POLLHUP or EIO.)
    if (count < 0 && errno == EIO) TerminalGone();
    if (count <= 0) break;
    last_input_ns_ = now_ns;
    CountAnswers(bytes, static_cast<size_t>(count), now_ns);
    decoder_.Feed(bytes, static_cast<size_t>(count), decoded_);
  }
  if (decoder_.Pending() && now_ns - last_input_ns_ >= kEscapeDelayNs) decoder_.Flush(decoded_);
  for (const DecodedKey& key : decoded_) {
    if (key.Break) {
      keys_.PressBreak();
    } else {
      keys_.Type(key.Word);
    }
  }
  decoded_.clear();
}

void TerminalHost::CloseKeyboard() {
  keyboard_closed_ = true;
  ApplySettings();
}

void TerminalHost::Suspend() {
  // Whatever is on its way is cut at the next sequence; the terminal goes back as it was found.
  DropUnwritten();
  Queue(alternate_screen_ ? kLeaveGraphics : kLeaveText);
  // The shell may already count the job as stopped and have taken the terminal back (it waits for
  // its own child, a wrapper that stops at once): the hand-back finishes all the same, rather than
  // this process stopping on SIGTTIN or SIGTTOU half-way and stopping again when continued.
  sigset_t background;
  sigemptyset(&background);
  sigaddset(&background, SIGTTIN);
  sigaddset(&background, SIGTTOU);
  sigprocmask(SIG_BLOCK, &background, nullptr);
  Finish(kFinishNs);
  GiveTerminalBack();
  sigprocmask(SIG_UNBLOCK, &background, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  signal(SIGTSTP, SIG_DFL);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  // A process group no shell controls (orphaned) is not stopped: the signal is discarded and the
  // run goes straight on, as after a stop.
  raise(SIGTSTP);
  // Continued.
  Install(SIGTSTP, OnStopSignal, SA_RESTART);
  fence_asked_ = false;
  unanswered_ = 0;
  Resume(true);
}

void TerminalHost::Resume(bool reread) {
  g_signals.resumed = 0;
  // After a stop of its own the host gave the terminal back; the settings the shell has put in
  // place since are the ones to hand back at the end.
  if (reread && have_saved_ && tcgetattr(tty_, &saved_) == 0) g_signals.saved = saved_;
  TakeTerminal();
  if (alternate_screen_) {
    Queue(kEnterGraphics);
    Refit();
    Present();
  } else if (text_taken_) {
    text_painter_.Clear();
  }
}

void TerminalHost::Pump(int64_t deadline_ns) {
  for (;;) {
    if (wake_ready_) {
      char drain[64];
      while (read(g_signals.wake_read, drain, sizeof drain) > 0) {
      }
      wake_ready_ = false;
    }
    if (g_signals.stop != 0) {
      g_signals.stop = 0;
      Suspend();
    }
    if (g_signals.resumed != 0) Resume(false);  // continued after a stop the host did not see
    if (g_signals.resize != 0) {
      g_signals.resize = 0;
      Refit();
      if (mode_ == VideoMode::Graphics320x200) Present();
    }
    const int64_t now = NowNs();
    ReadInput(now);
    Drain(now);
    if (frame_waiting_ && !Busy()) Present();
    if (closing_keyboard_ && !keyboard_closed_ && unanswered_ == 0) CloseKeyboard();
    if (g_signals.quit != 0) {
      g_signals.quit = 0;
      // After the last key Ctrl-\ comes through the line discipline; before, it is read as a key,
      // and a SIGQUIT is someone else's request to end.
      if (keyboard_closed_) {
        keys_.PressBreak();
      } else {
        g_signals.interrupt = 1;
      }
    }
    if (g_signals.interrupt != 0) {
      g_signals.interrupt = 0;
      keys_.RaiseInterrupt();  // the program's hook ends the run; held until it has one
    }
    if (deadline_ns == 0) return;
    if (deadline_ns < 0 && keys_.Waiting()) return;
    if (deadline_ns > 0 && now >= deadline_ns) return;

    int64_t wait_ns = deadline_ns > 0 ? deadline_ns - now : -1;
    const auto sooner = [&](int64_t ns) {
      if (wait_ns < 0 || ns < wait_ns) wait_ns = std::max<int64_t>(ns, 0);
    };
    if (decoder_.Pending()) sooner(last_input_ns_ + kEscapeDelayNs - now);
    if (unanswered_ > 0 && !answered_once_) sooner(first_question_ns_ + kFirstAnswerNs - now);
    const bool reading = !keyboard_closed_ && !(closing_keyboard_ && unanswered_ == 0);
    pollfd watched[2] = {
        {g_signals.wake_read, POLLIN, 0},
        {tty_, static_cast<short>((reading ? POLLIN : 0) | (out_.empty() ? 0 : POLLOUT)), 0}};
    timespec timeout{wait_ns / 1'000'000'000, wait_ns % 1'000'000'000};
    if (terminal_gone_) watched[1].fd = -1;
    if (ppoll(watched, 2, wait_ns < 0 ? nullptr : &timeout, nullptr) < 0) continue;
    // What poll says spares the reads and writes that would only find nothing to do.
    wake_ready_ = watched[0].revents != 0;
    input_ready_ = (watched[1].revents & POLLIN) != 0;
    if (watched[1].revents & POLLOUT) writable_ = true;
    if (watched[1].revents & (POLLHUP | POLLERR | POLLNVAL)) TerminalGone();
  }
}

void TerminalHost::Present() {
  if (!alternate_screen_) return;
  if (Busy()) {
    // The terminal has not taken the last frame yet: this one is not encoded, and the newest is
    // sent once it has.
    frame_waiting_ = true;
    return;
  }
  frame_waiting_ = false;
  if (closing_keyboard_ && asking_ && frame_delay_ns_ > kQuickFrameNs) return;
  // Nothing is on its way, so the frame is encoded straight into the output.
  const size_t before = out_.size();
  if (terminal_columns_ < kLeastPictureColumns || terminal_rows_ < kLeastPictureRows) {
    if (hint_shown_) return;
    hint_shown_ = true;
    char hint[96];
    int length = std::snprintf(hint, sizeof hint, "The picture needs a terminal of %dx%d",
                               kLeastPictureColumns, kLeastPictureRows);
    if (length > terminal_columns_) {
      length =
          std::snprintf(hint, sizeof hint, "needs %dx%d", kLeastPictureColumns, kLeastPictureRows);
    }
    length = std::min(length, terminal_columns_);
    out_ += "\x1b[?2026h\x1b[0m\x1b[2J";
    AppendCursorTo(terminal_rows_ / 2, (terminal_columns_ - length) / 2, out_);
    out_.append(hint, static_cast<size_t>(length));
    out_ += "\x1b[?2026l";
    painter_.Invalidate();
  } else {
    if (repaint_) {
      painter_.Invalidate();
      repaint_ = false;
    }
    painter_.PaintFrame(frame_.Pixels, shown_, out_);
  }
  if (out_.size() == before) return;
  frame_queued_ns_ = NowNs();
  AskAfterFrame();
  Drain(frame_queued_ns_);
}

void TerminalHost::EnterPicture() {
  SetRestoreSequence(kLeaveGraphics);
  Queue(kEnterGraphics);
  alternate_screen_ = true;
  repaint_ = true;
  ApplySettings();
}

void TerminalHost::SetVideoMode(VideoMode mode) {
  mode_ = mode;
  cursor_ = {};
  colours_ = DefaultVgaPalette();
  painter_.SetColours(colours_);
  if (mode == VideoMode::Graphics320x200) {
    std::memset(frame_.Pixels, 0, kFrameBytes);
    if (!alternate_screen_) EnterPicture();
    repaint_ = true;
    clock_.Restart();
    Present();
    return;
  }
  // Text: the terminal's own screen again, cleared, in its own colours, with its cursor. What of
  // the picture has not gone out yet never needs to.
  for (TextCell& cell : text_) cell = {0x20, 0x07};
  if (alternate_screen_) DropUnwritten();
  frame_waiting_ = false;
  Queue(alternate_screen_ ? kLeaveGraphics : kLeaveText);
  Queue("\x1b[H\x1b[2J");
  alternate_screen_ = false;
  ApplySettings();
  text_taken_ = true;
  text_painter_.Clear();
  SetRestoreSequence(kLeaveText);
  Drain(NowNs());
}

void TerminalHost::SetDisplayShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  // Unblanking shows the frame as it stands, at once.
  if (mode_ == VideoMode::Graphics320x200) {
    Present();
    clock_.StartAt(NowNs());
  }
}

void TerminalHost::SetColours(uint16_t first, uint16_t count, const uint8_t* red_green_blue) {
  for (int i = 0; i < count * 3 && first * 3 + i < kPaletteBytes; ++i) {
    colours_.Bytes[first * 3 + i] = red_green_blue[i] & 63;
  }
  painter_.SetColours(colours_);
}

void TerminalHost::DisplayFrameWritten() {
  if (mode_ != VideoMode::Graphics320x200) return;
  // Each frame waits for the next tick of the 70 Hz clock. The ticks lie on a fixed grid, so the
  // rate never drifts; a program that fell more than a tick behind goes on from now instead of
  // racing to catch up.
  Pump(clock_.ShowAt(NowNs()));
  Present();
}

void TerminalHost::TextWritten() {
  if (text_taken_ && mode_ == VideoMode::Text80x25) {
    text_painter_.PaintText(text_, cursor_, out_);
  }
  Pump(0);
}

bool TerminalHost::KeystrokeWaiting() {
  Pump(0);
  const bool waiting = keys_.Waiting();
  // The program reads the keyboard once: it waits for a key, then takes everything typed until
  // the buffer is empty. After that, keys belong to whatever runs next.
  if (taken_a_key_ && !waiting && !closing_keyboard_) {
    closing_keyboard_ = true;
    Pump(0);
  }
  return waiting;
}

KeystrokeWord TerminalHost::TakeKeystroke() {
  if (!keys_.Waiting()) Pump(-1);
  taken_a_key_ = true;
  return keys_.Take();
}

void* TerminalHost::AllocateMemory(uint32_t bytes) {
  // Held until the process ends, as DOS memory is.
  return new (std::nothrow) uint8_t[bytes];
}

void TerminalHost::WriteStandardOutput(const char* text, uint32_t length) {
  // On the alternate screen a report would vanish with it: it waits for the normal screen.
  if (alternate_screen_) {
    held_standard_output_.append(text, length);
    return;
  }
  while (length > 0) {
    const ssize_t written = write(STDOUT_FILENO, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text += written;
    length -= static_cast<uint32_t>(written);
  }
}

void TerminalHost::EndProcess(uint8_t status) {
  if (alternate_screen_) DropUnwritten();
  Queue(g_signals.restore, g_signals.restore_length);
  SetRestoreSequence("");
  Finish(kFinishNs);
  GiveTerminalBack();
  alternate_screen_ = false;
  if (!held_standard_output_.empty()) {
    // Swapped out rather than moved from, so that the member is certainly empty afterwards.
    std::string held;
    held.swap(held_standard_output_);
    WriteStandardOutput(held.data(), static_cast<uint32_t>(held.size()));
  }
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace endscreen
