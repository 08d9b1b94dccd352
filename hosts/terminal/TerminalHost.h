// The end screen in a terminal: over SSH, in tmux, on a machine with no display.
//
// The graphics mode is the terminal's alternate screen, drawn in half-block cells (CellPainter);
// the keyboard is the terminal's input in raw mode, decoded into BIOS keystroke words
// (KeyDecoder) and kept in the PC's keyboard buffer (KeyBuffer); the text screen is the terminal
// itself, back on its normal screen. The terminal is reached through /dev/tty, so redirecting
// standard output changes nothing on the screen, and every way the process ends hands the
// terminal back as it was found.
//
// The program never waits for the terminal. The terminal's descriptor is non-blocking; a frame is
// encoded into a buffer and written as fast as the terminal takes it, while the loop goes on
// reading keys and signals. A pty accepts some 20 KiB before a write would block, whatever the
// link behind it carries, and its output queue always reads empty, so the kernel cannot say how
// far the terminal is behind. The terminal itself can: each frame is followed by a request for a
// status report (CSI 5 n), which the terminal answers (CSI 0 n) once it has taken the whole frame.
// No new frame is encoded until the last one has been answered: then the newest frame is compared
// with what the terminal really shows and the frames in between are dropped, so the picture, the
// closing run and the credits follow the program, never a backlog. A terminal that never answers
// is written to as fast as it accepts. The question goes after the frame's synchronized update,
// never inside it: a terminal may hold back everything inside one until its end.
#pragma once

#include <termios.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/Host.h"
#include "hosts/common/FrameClock.h"
#include "hosts/common/KeyBuffer.h"
#include "hosts/common/KeyDecoder.h"
#include "hosts/terminal/CellPainter.h"
#include "wave/FrameBuffer.h"

namespace endscreen {

// Below this many columns or rows the picture is not recognisable: a line asking for this size is
// shown instead.
inline constexpr int kLeastPictureColumns = 32;
inline constexpr int kLeastPictureRows = 12;

class TerminalHost final : public Host {
 public:
  // Takes over the terminal open on tty (read and write): raw input, the signal handlers.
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

 private:
  // Reads what has arrived (keys, answers, signals, a new size), writes what the terminal takes,
  // and acts on it; with a deadline, waits until then (-1: until a keystroke is waiting).
  void Pump(int64_t deadline_ns);
  void ReadInput(int64_t now_ns);
  void CountAnswers(const uint8_t* bytes, size_t count, int64_t now_ns);
  void Refit();
  // Encodes the newest frame when nothing is on its way to the terminal; otherwise notes that a
  // frame waits, for the moment the terminal has caught up.
  void Present();
  bool Busy() const;
  // Appends to the output. A frame, encoded straight into it, is followed by the question whose
  // answer says it has arrived.
  void Queue(const char* bytes, size_t length);
  void Queue(const char* bytes) { Queue(bytes, std::strlen(bytes)); }
  void AskAfterFrame();
  // Writes what the terminal takes now.
  void Drain(int64_t now_ns);
  // Drops the output not yet written, from the next escape sequence on (the one being written
  // is finished, so the terminal is never left inside a sequence).
  void DropUnwritten();
  void TerminalGone();
  // Waits (a bounded time) until everything is written and every question answered.
  void Finish(int64_t most_ns);
  void TakeTerminal();       // raw mode and a non-blocking descriptor
  void ApplySettings();      // the raw settings for where the run is
  void GiveTerminalBack();   // the settings and the descriptor as they were found
  void CloseKeyboard();      // the program has taken its last key
  void Suspend();            // SIGTSTP: the terminal as found, then stopped
  void Resume(bool reread);  // SIGCONT: raw mode and the picture again
  void EnterPicture();
  void SetRestoreSequence(const char* sequence);

  int tty_;
  int tty_flags_ = 0;
  termios saved_{};
  bool have_saved_ = false;
  CellPainter painter_;
  TextPainter text_painter_;
  KeyDecoder decoder_;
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
  int64_t last_input_ns_ = 0;

  // The output on its way: out_ from out_start_, and the questions asked and not yet answered.
  std::string out_;
  size_t out_start_ = 0;
  int unanswered_ = 0;
  // Whether a read or write may find something to do: false once one found nothing, true again
  // when poll says so.
  bool input_ready_ = true;
  bool wake_ready_ = true;
  bool writable_ = true;
  bool terminal_gone_ = false;
  bool asking_ = true;  // the terminal answers (until it is found not to)
  bool answered_once_ = false;
  int64_t first_question_ns_ = 0;
  int64_t frame_queued_ns_ = 0;
  int64_t frame_delay_ns_ = 0;  // from the last frame's encoding to its answer
  int answer_match_ = 0;        // bytes of CSI 0 n matched so far
  int fence_match_ = 0;         // how far into a device attributes answer the input is
  bool fence_asked_ = false;    // the last question, at the end, asks for the device attributes
  bool fence_answered_ = false;
  std::string held_standard_output_;  // written while the alternate screen hides it
};

}  // namespace endscreen
