#include "hosts/terminal/TerminalHost.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "hosts/common/VgaColours.h"

namespace endscreen {

namespace {

// While the picture tears apart after the last key, frames still go out if the terminal took the
// last one this quickly; on a slower link they are dropped and the credits follow at once.
constexpr int64_t kQuickFrameNs = 30'000'000;
// At the end and before a stop: how long the terminal may take for what is still on its way.
constexpr int64_t kFinishNs = 2'000'000'000;

// The alternate screen, the cursor hidden, bracketed paste on (a paste is no keystroke) and
// alternate scroll off (the wheel is no cursor key).
constexpr char kEnterGraphics[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[?2004h\x1b[?1007l";
// The start-up round's questions, asked once: the two modes as found (asked before they are
// set), the keyboard protocol, 24-bit colour by capability and by a colour set and read back.
constexpr char kAskModes[] = "\x1b[?2004$p\x1b[?1007$p";
constexpr char kAskTerminal[] =
    "\x1b[?u"
    "\x1bP+q524742;5463\x1b\\"
    "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m";
constexpr char kEndUpdate[] = "\x1b[?2026l";
constexpr char kLeaveText[] = "\x1b[0m\x1b[?25h";
constexpr char kKeyboardModeOff[] = "\x1b[<u";

int64_t NowNs() { return MonotonicNanoseconds(); }

}  // namespace

TerminalHost::TerminalHost(int tty, ColourDepth depth)
    : session_(tty), link_(tty), painter_(depth), text_painter_(depth) {
  for (TextCell& cell : text_) cell = {0x20, 0x07};
  colours_ = DefaultVgaPalette();
  key_bytes_.reserve(1024);
  replies_.reserve(16);
  session_.Take(false, false);
  UpdateRestore();
  Refit();
}

void TerminalHost::UpdateRestore() {
  std::string restore;
  if (alternate_screen_) restore += kEndUpdate;
  restore += kLeaveText;
  if (unambiguous_keys_) restore += kKeyboardModeOff;
  if (alternate_screen_) {
    restore += paste_was_set_ ? "\x1b[?2004h" : "\x1b[?2004l";
    restore += alternate_scroll_was_set_ ? "\x1b[?1007h" : "\x1b[?1007l";
    restore += "\x1b[?1049l";
  }
  session_.SetRestoreSequence(restore.data(), restore.size());
}

void TerminalHost::KeyboardMode(bool unambiguous) {
  if (unambiguous == unambiguous_keys_) return;
  // The progressive keyboard protocol's first level: Esc, Alt and Ctrl forms as CSI ... u.
  link_.Queue(unambiguous ? "\x1b[>1u" : kKeyboardModeOff);
  unambiguous_keys_ = unambiguous;
  UpdateRestore();
}

bool TerminalHost::KeyboardModeOffUnwritten() const {
  // Turned off once the program had its last key, and not written yet: thrown away with the rest,
  // it must be sent again.
  return link_.Unwritten().find(kKeyboardModeOff) != std::string_view::npos;
}

void TerminalHost::TerminalGone() {
  // Nothing to draw on, no answer to wait for, no key to come: the terminal going away is the
  // operating system's interrupt, whether or not its hang-up signal reaches this process.
  if (!terminal_gone_) TtySession::RaiseInterrupt();
  terminal_gone_ = true;
  link_.Gone();
  input_ready_ = false;
}

void TerminalHost::Refit() {
  winsize size{};
  int columns = 80;
  int rows = 24;
  if (ioctl(session_.Tty(), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns = size.ws_col;
    rows = size.ws_row;
  }
  terminal_columns_ = columns;
  terminal_rows_ = rows;
  painter_.Fit(columns, rows);
  repaint_ = true;
  hint_shown_ = false;
}

void TerminalHost::CloseKeyboard() {
  keyboard_closed_ = true;
  KeyboardMode(false);  // keys typed from here on are the shell's, in its own forms
  session_.Apply(keyboard_closed_, alternate_screen_);
}

void TerminalHost::LeavePicture() {
  // What of the picture has not reached the terminal never needs to: the pty's queue is thrown
  // away with the rest, and the bytes that follow begin with an escape sequence, which ends any
  // sequence the flush cut short. The answers to questions thrown away never come: the
  // attributes asked behind the way out say when every other answer is in.
  const bool expected = AnswersExpected(NowNs());
  const bool keyboard_mode_owed = KeyboardModeOffUnwritten();
  link_.Flush();
  link_.Queue(session_.RestoreSequence(), session_.RestoreLength());
  if (keyboard_mode_owed) link_.Queue(kKeyboardModeOff);
  unambiguous_keys_ = false;
  alternate_screen_ = false;
  frame_waiting_ = false;
  if (expected) link_.AskAttributes(NowNs());
}

void TerminalHost::Suspend() {
  // Whatever is on its way is cut at the next sequence; the terminal goes back as it was found.
  const bool keyboard_mode_owed = KeyboardModeOffUnwritten();
  link_.DropUnwritten();
  link_.Queue(session_.RestoreSequence(), session_.RestoreLength());
  if (keyboard_mode_owed) link_.Queue(kKeyboardModeOff);
  unambiguous_keys_ = false;
  // The shell may already count the job as stopped and have taken the terminal back (it waits for
  // its own child, a wrapper that stops at once): the hand-back finishes all the same, rather than
  // this process stopping on SIGTTIN or SIGTTOU half-way and stopping again when continued.
  TtySession::HoldBackgroundSignals(true);
  Finish(kFinishNs);
  session_.GiveBack();
  TtySession::HoldBackgroundSignals(false);
  session_.StopHere();
  link_.Forget();
  Resume(true);
}

void TerminalHost::Resume(bool reread) {
  // After a stop of its own the host gave the terminal back; the settings the shell has put in
  // place since are the ones to hand back at the end.
  if (reread) session_.RereadSettings();
  session_.Take(keyboard_closed_, alternate_screen_);
  if (alternate_screen_) {
    EnterPicture(false);
    Refit();
    Present();
  } else if (text_taken_) {
    text_painter_.Clear();
  }
}

bool TerminalHost::DroppingFrames() const {
  // (A terminal that has answered nothing yet gets no frames of the closing run either.)
  return closing_keyboard_ && link_.Asking() &&
         (link_.FrameDelay() > kQuickFrameNs || (link_.Busy() && !link_.EverAnswered()));
}

void TerminalHost::Present() {
  if (!alternate_screen_) return;
  if (link_.Busy()) {
    // The terminal has not taken the last frame yet: this one is not encoded, and the newest is
    // sent once it has.
    frame_waiting_ = true;
    return;
  }
  frame_waiting_ = false;
  if (DroppingFrames()) return;
  // Nothing is on its way, so the frame is encoded straight into the output.
  std::string& out = link_.Out();
  const size_t before = out.size();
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
    out += "\x1b[?2026h\x1b[0m\x1b[2J";
    AppendCursorTo(terminal_rows_ / 2, (terminal_columns_ - length) / 2, out);
    out.append(hint, static_cast<size_t>(length));
    out += kEndUpdate;
    painter_.Invalidate();
  } else {
    if (repaint_) {
      painter_.Invalidate();
      repaint_ = false;
    }
    painter_.PaintFrame(frame_.Pixels, shown_, out, link_.UpdateBudget());
  }
  if (out.size() == before) return;
  const int64_t now = NowNs();
  if (!closing_keyboard_) link_.FrameQueued(before, now);
  link_.Drain(now);
}

void TerminalHost::EnterPicture(bool ask) {
  // The Linux console knows neither question, and would print part of them: ESC P starts its own
  // palette sequence, and a $ ends a CSI sequence there.
  const char* term = std::getenv("TERM");
  const bool console = term != nullptr && std::strncmp(term, "linux", 5) == 0;
  if (ask && !console) link_.Queue(kAskModes);
  link_.Queue(kEnterGraphics);
  alternate_screen_ = true;
  repaint_ = true;
  if (ask) {
    if (!console) link_.Queue(kAskTerminal);
    link_.AskFirstRound(NowNs());
    asked_ = true;
  }
  if (keyboard_protocol_ && !closing_keyboard_) KeyboardMode(true);
  UpdateRestore();
  session_.Apply(keyboard_closed_, alternate_screen_);
}

void TerminalHost::SetVideoMode(VideoMode mode) {
  mode_ = mode;
  cursor_ = {};
  colours_ = DefaultVgaPalette();
  painter_.SetColours(colours_);
  if (mode == VideoMode::Graphics320x200) {
    std::memset(frame_.Pixels, 0, kFrameBytes);
    if (!alternate_screen_) EnterPicture(!asked_);
    repaint_ = true;
    clock_.Restart();
    Present();
    return;
  }
  // Text: the terminal's own screen again, cleared, in its own colours, with its cursor.
  for (TextCell& cell : text_) cell = {0x20, 0x07};
  if (alternate_screen_) {
    LeavePicture();
  } else {
    link_.Queue(kLeaveText);
  }
  link_.Queue("\x1b[H\x1b[2J");
  session_.Apply(keyboard_closed_, alternate_screen_);
  text_taken_ = true;
  text_painter_.Clear();
  UpdateRestore();
  link_.Drain(NowNs());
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
  // Frames of the closing run the link has no time for are neither sent nor waited for: the
  // credits follow at once.
  if (DroppingFrames()) {
    Pump(0);
    return;
  }
  // Each frame waits for the next tick of the 70 Hz clock. The ticks lie on a fixed grid, so the
  // rate never drifts; a program that fell more than a tick behind goes on from now instead of
  // racing to catch up.
  Pump(clock_.ShowAt(NowNs()));
  Present();
}

void TerminalHost::TextWritten() {
  if (text_taken_ && mode_ == VideoMode::Text80x25) {
    text_painter_.PaintText(text_, cursor_, link_.Out());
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
  if (alternate_screen_) {
    LeavePicture();
  } else {
    link_.Queue(session_.RestoreSequence(), session_.RestoreLength());
  }
  session_.SetRestoreSequence("", 0);
  Finish(kFinishNs);
  session_.GiveBack();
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
