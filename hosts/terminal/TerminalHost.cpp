#include "hosts/terminal/TerminalHost.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "hosts/common/VgaColours.h"

namespace endscreen {

namespace {

// How long a lone ESC waits for the rest of a sequence. A terminal sends a sequence in one burst;
// a person cannot type Esc and [ this fast.
constexpr int64_t kEscapeDelayNs = 40'000'000;
// More than this many bytes still on their way to the terminal: it is behind, skip a frame.
constexpr int kMostQueuedBytes = 0;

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
  volatile sig_atomic_t resize = 0;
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

extern "C" void OnResizeSignal(int) {
  g_signals.resize = 1;
  Wake();
}

// A crash: hand the terminal back (screen and settings) with the sequence saved for this moment,
// then let the signal do what it would have done.
extern "C" void OnCrashSignal(int signal_number) {
  if (g_signals.tty >= 0) {
    if (write(g_signals.tty, g_signals.restore, g_signals.restore_length) < 0) {
      // Nothing more can be done from here.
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

}  // namespace

TerminalHost::TerminalHost(int tty, ColourDepth depth) : tty_(tty), painter_(depth) {
  for (TextCell& cell : text_) cell = {0x20, 0x07};
  colours_ = DefaultVgaPalette();

  g_signals.tty = tty_;
  g_signals.have_saved = tcgetattr(tty_, &saved_) == 0;
  g_signals.saved = saved_;
  int wake[2];
  if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) == 0) {
    g_signals.wake_read = wake[0];
    g_signals.wake_write = wake[1];
  }
  // The operating system's interrupt: the terminal's interrupt key (through the line discipline),
  // kill, and the terminal going away. The handler only notes it; the pump acts on it.
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    Install(signal_number, OnInterruptSignal, SA_RESTART);
  }
  Install(SIGWINCH, OnResizeSignal, SA_RESTART);
  for (int signal_number : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
    Install(signal_number, OnCrashSignal, SA_RESETHAND | SA_NODEFER);
  }
  signal(SIGPIPE, SIG_IGN);

  if (g_signals.have_saved) {
    termios raw = saved_;
    // Keys arrive byte by byte, unechoed and untranslated (Enter stays CR, Ctrl-S and Ctrl-Q are
    // keys). ISIG stays on, so the interrupt key is still the operating system's interrupt. The
    // quit key (Ctrl-\) becomes a byte, this host's Ctrl-Break, and Ctrl-Z a key rather than a
    // stop that would leave the terminal raw behind a suspended program.
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    // TCSANOW, not TCSAFLUSH: keys typed before the start are the program's to read.
    tcsetattr(tty_, TCSANOW, &raw);
  }
  Refit();
}

void TerminalHost::SetRestoreSequence(const char* sequence) {
  // Shorten first, so that a signal in between writes a prefix that is still valid.
  g_signals.restore_length = 0;
  const size_t length = std::strlen(sequence);
  std::memcpy(g_signals.restore, sequence, length);
  g_signals.restore_length = length;
}

void TerminalHost::WriteTerminal(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(tty_, bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      pollfd out{tty_, POLLOUT, 0};
      poll(&out, 1, 100);
    } else {
      return;  // the terminal is gone: nothing to draw on
    }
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
  terminal_rows_ = rows;
  painter_.Fit(columns, rows);
  repaint_ = true;
}

void TerminalHost::ReadInput(int64_t now_ns) {
  uint8_t bytes[256];
  for (;;) {
    const ssize_t count = read(tty_, bytes, sizeof bytes);
    if (count <= 0) break;
    last_input_ns_ = now_ns;
    decoder_.Feed(bytes, static_cast<size_t>(count), decoded_);
    if (static_cast<size_t>(count) < sizeof bytes) break;
  }
  if (decoder_.Pending() && now_ns - last_input_ns_ >= kEscapeDelayNs) decoder_.Flush(decoded_);
  for (const DecodedKey& key : decoded_) {
    keys_.push_back(key.Word);
    if (!key.Break) continue;
    // The keyboard BIOS buffers 0/0 for Ctrl-Break, then calls the break vector.
    if (break_hook_.Handler != nullptr) {
      break_hook_.Handler(break_hook_.Context);
    } else {
      break_waiting_ = true;
    }
  }
  decoded_.clear();
}

void TerminalHost::Pump(int64_t deadline_ns) {
  for (;;) {
    char drain[64];
    while (read(g_signals.wake_read, drain, sizeof drain) > 0) {
    }
    if (g_signals.resize != 0) {
      g_signals.resize = 0;
      Refit();
      if (mode_ == VideoMode::Graphics320x200) Present();
    }
    const int64_t now = NowNs();
    ReadInput(now);
    if (g_signals.interrupt != 0) {
      g_signals.interrupt = 0;
      if (interrupt_hook_.Handler == nullptr) EndProcess(255);
      interrupt_hook_.Handler(interrupt_hook_.Context);  // ends the run; does not come back
    }
    if (deadline_ns == 0) return;
    if (deadline_ns < 0 && !keys_.empty()) return;
    if (deadline_ns > 0 && now >= deadline_ns) return;

    int64_t wait_ns = deadline_ns > 0 ? deadline_ns - now : -1;
    if (decoder_.Pending()) {
      const int64_t escape_left = last_input_ns_ + kEscapeDelayNs - now;
      if (wait_ns < 0 || escape_left < wait_ns) wait_ns = escape_left > 0 ? escape_left : 0;
    }
    pollfd watched[2] = {{tty_, POLLIN, 0}, {g_signals.wake_read, POLLIN, 0}};
    timespec timeout{wait_ns / 1'000'000'000, wait_ns % 1'000'000'000};
    ppoll(watched, 2, wait_ns < 0 ? nullptr : &timeout, nullptr);
  }
}

void TerminalHost::Present() {
  if (!alternate_screen_) return;
  if (!repaint_) {
    // A terminal that has not taken the last frame yet skips this one rather than queueing it:
    // the picture stays in step with the clock, and a key is answered at once.
    pollfd out{tty_, POLLOUT, 0};
    int queued = 0;
    if (poll(&out, 1, 0) != 1 || (out.revents & POLLOUT) == 0) return;
    if (ioctl(tty_, TIOCOUTQ, &queued) == 0 && queued > kMostQueuedBytes) return;
  } else {
    painter_.Invalidate();
    repaint_ = false;
  }
  output_.clear();
  painter_.PaintFrame(frame_.Pixels, shown_, output_);
  if (!output_.empty()) WriteTerminal(output_);
}

void TerminalHost::SetVideoMode(VideoMode mode) {
  mode_ = mode;
  cursor_ = {};
  colours_ = DefaultVgaPalette();
  painter_.SetColours(colours_);
  if (mode == VideoMode::Graphics320x200) {
    std::memset(frame_.Pixels, 0, kFrameBytes);
    if (!alternate_screen_) {
      SetRestoreSequence(kLeaveGraphics);
      WriteTerminal("\x1b[?1049h\x1b[?25l\x1b[0m");
      alternate_screen_ = true;
    }
    repaint_ = true;
    clock_.Restart();
    Present();
    return;
  }
  // Text: the terminal's own screen again, cleared, in its own colours, with its cursor.
  for (TextCell& cell : text_) cell = {0x20, 0x07};
  std::string out = alternate_screen_ ? kLeaveGraphics : kLeaveText;
  out += "\x1b[H\x1b[2J";
  alternate_screen_ = false;
  text_taken_ = true;
  text_painter_.Clear();
  WriteTerminal(out);
  SetRestoreSequence(kLeaveText);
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

void TerminalHost::PresentText() {
  if (!text_taken_ || mode_ != VideoMode::Text80x25) return;
  output_.clear();
  text_painter_.PaintText(text_, cursor_, {painter_.Layout().Columns, terminal_rows_}, output_);
  WriteTerminal(output_);
}

void TerminalHost::SetTextCursor(TextPosition position) {
  cursor_ = position;
  PresentText();
  Pump(0);
}

bool TerminalHost::KeystrokeWaiting() {
  Pump(0);
  return !keys_.empty();
}

KeystrokeWord TerminalHost::TakeKeystroke() {
  if (keys_.empty()) Pump(-1);
  const KeystrokeWord word = keys_.front();
  keys_.pop_front();
  return word;
}

void TerminalHost::HookBreak(Hook hook) {
  break_hook_ = hook;
  if (hook.Handler != nullptr && break_waiting_) {
    break_waiting_ = false;
    hook.Handler(hook.Context);
  }
}

void TerminalHost::HookInterrupt(Hook hook) { interrupt_hook_ = hook; }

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
  WriteTerminal(std::string(g_signals.restore, g_signals.restore_length));
  SetRestoreSequence("");
  if (g_signals.have_saved) tcsetattr(tty_, TCSADRAIN, &saved_);
  alternate_screen_ = false;
  if (!held_standard_output_.empty()) {
    const std::string held = std::move(held_standard_output_);
    WriteStandardOutput(held.data(), static_cast<uint32_t>(held.size()));
  }
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace endscreen
