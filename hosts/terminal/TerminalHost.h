// The end screen in a terminal: over SSH, in tmux, on a machine with no display.
//
// The graphics mode is the terminal's alternate screen, drawn in half-block cells (CellPainter);
// the keyboard is the terminal's input in raw mode, its replies to the host's questions taken out
// (ReplySplitter), decoded into BIOS keystroke words (KeyDecoder) and kept in the PC's keyboard
// buffer (KeyBuffer); the text screen is the terminal itself, back on its normal screen. The
// terminal is reached through /dev/tty, so redirecting standard output changes nothing on the
// screen. The settings, signals and job control are the session's (TtySession); the bytes out,
// paced by the terminal's answers, are the link's (OutputLink). This class ties them to the
// program's host operations.
//
// On entering the picture the host asks the terminal, in one round trip, what it is: whether it
// keeps a 24-bit colour (DECRQSS after setting one, XTGETTCAP for RGB and Tc), whether it has the
// progressive keyboard protocol (whose unambiguous Esc it then turns on), how bracketed paste and
// alternate scroll were set (to put them back as found), and whether it answers status reports
// at all (the device attributes asked behind the first one).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/Host.h"
#include "hosts/common/FrameClock.h"
#include "hosts/common/KeyBuffer.h"
#include "hosts/common/KeyDecoder.h"
#include "hosts/terminal/CellPainter.h"
#include "hosts/terminal/OutputLink.h"
#include "hosts/terminal/TerminalReplies.h"
#include "hosts/terminal/TtySession.h"
#include "wave/FrameBuffer.h"

namespace endscreen {

// Below this many columns or rows the picture is not recognisable: a line asking for this size is
// shown instead.
inline constexpr int kLeastPictureColumns = 32;
inline constexpr int kLeastPictureRows = 12;

class TerminalHost final : public Host {
 public:
  // Takes over the terminal open on tty (read and write): raw input, the signal handlers. depth is
  // what the environment says (COLORTERM, terminfo); the terminal's own answer may change it.
  TerminalHost(int tty, ColourDepth depth);
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  void SetVideoMode(VideoMode mode) override;
  void SetDisplayShown(bool shown) override;
  void SetColours(uint16_t first, uint16_t count, const uint8_t* red_green_blue) override;
  FrameBuffer& DisplayFrame() override { return frame_; }
  void DisplayFrameWritten() override;
  TextCell* TextCells() override { return text_; }
  TextPosition TextCursor() override { return cursor_; }
  void SetTextCursor(TextPosition position) override { cursor_ = position; }
  void TextWritten() override;
  bool KeystrokeWaiting() override;
  KeystrokeWord TakeKeystroke() override;
  void HookBreak(Hook hook) override { keys_.HookBreak(hook); }
  void HookInterrupt(Hook hook) override { keys_.HookInterrupt(hook); }
  void* AllocateMemory(uint32_t bytes) override;
  void WriteStandardOutput(const char* text, uint32_t length) override;
  [[noreturn]] void EndProcess(uint8_t status) override;

  ColourDepth Depth() const { return painter_.Depth(); }

 private:
  // Reads what has arrived (keys, answers, signals, a new size), writes what the terminal takes,
  // and acts on it; with a deadline, waits until then (-1: until a keystroke is waiting).
  void Pump(int64_t deadline_ns);
  void ReadInput(int64_t now_ns);
  // Everything waiting, split into key bytes and replies; false when the terminal reads as gone
  // (EIO: hung up, or the shell's again while this process is in the background).
  bool Read(int64_t now_ns);
  void HandleReplies(int64_t now_ns);
  // Answers the program's ending must not leave for the shell: owed, and expected to come.
  bool AnswersExpected(int64_t now_ns) const;
  void Refit();
  // Encodes the newest frame when nothing is on its way to the terminal; otherwise notes that a
  // frame waits, for the moment the terminal has caught up.
  void Present();
  // In the closing run, frames the link has no time for are dropped.
  bool DroppingFrames() const;
  void TerminalGone();
  // Waits (a bounded time) until everything is written and every answer expected is in.
  void Finish(int64_t most_ns);
  void LeavePicture();  // what is on its way thrown away, the screen and modes put back
  void CloseKeyboard();
  void Suspend();            // SIGTSTP: the terminal as found, then stopped
  void Resume(bool reread);  // SIGCONT: raw mode and the picture again
  void EnterPicture(bool ask);
  void KeyboardMode(bool unambiguous);
  bool KeyboardModeOffUnwritten() const;
  void UpdateRestore();  // what undoes the host's modes, for every way out

  TtySession session_;
  OutputLink link_;
  CellPainter painter_;
  TextPainter text_painter_;
  ReplySplitter splitter_;
  KeyDecoder decoder_;
  std::vector<uint8_t> key_bytes_;
  std::vector<TerminalReply> replies_;
  std::vector<DecodedKey> decoded_;
  KeyBuffer keys_;

  VideoMode mode_ = VideoMode::Text80x25;
  bool shown_ = true;
  bool alternate_screen_ = false;
  bool repaint_ = false;           // the screen is not known: the whole picture goes out next
  bool frame_waiting_ = false;     // a frame came while the terminal was busy
  bool hint_shown_ = false;        // the terminal is too small, and says so
  bool text_taken_ = false;        // the text screen is the terminal (after the switch to text)
  bool taken_a_key_ = false;       // the program has taken a keystroke
  bool closing_keyboard_ = false;  // ... and found the buffer empty afterwards: its last key
  bool keyboard_closed_ = false;   // the terminal's input is left for the shell
  FrameBuffer frame_{};
  Palette colours_{};
  TextCell text_[kTextCells]{};
  TextPosition cursor_{};
  int terminal_columns_ = 80;
  int terminal_rows_ = 24;

  FrameClock clock_;
  int64_t last_key_ns_ = 0;  // when key bytes last reached the decoder
  // Whether a read may find something: false once one found nothing, true when poll says so.
  bool input_ready_ = true;
  bool wake_ready_ = true;
  bool terminal_gone_ = false;
  bool finishing_ = false;  // handing the terminal back (at the end, or before a stop)

  // What the terminal said of itself.
  bool asked_ = false;
  TrueColourAnswer true_colour_ = TrueColourAnswer::None;
  bool keyboard_protocol_ = false;        // it answered the keyboard flags query
  bool unambiguous_keys_ = false;         // the unambiguous keyboard mode is on
  bool paste_was_set_ = false;            // bracketed paste, as found
  bool alternate_scroll_was_set_ = true;  // alternate scroll, as found (unanswered: on)
  std::string held_standard_output_;      // written while the alternate screen hides it
};

}  // namespace endscreen
