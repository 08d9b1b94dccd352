// The end screen in a terminal: over SSH, in tmux, on a machine with no display.
//
// The graphics mode is the terminal's alternate screen, drawn in half-block cells (CellPainter);
// the keyboard is the terminal's input in raw mode, decoded into BIOS keystroke words
// (KeyDecoder); the text screen is the terminal itself, back on its normal screen. The terminal is
// reached through /dev/tty, so redirecting standard output changes nothing on the screen, and every
// way the process ends hands the terminal back as it was found.
#pragma once

#include <termios.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host/Host.h"
#include "hosts/common/FrameClock.h"
#include "hosts/terminal/CellPainter.h"
#include "hosts/terminal/KeyDecoder.h"
#include "wave/FrameBuffer.h"

namespace endscreen {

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
  void SetTextCursor(TextPosition position) override;
  void TextWritten() override {}  // shown by SetTextCursor, which every write ends with
  bool KeystrokeWaiting() override;
  KeystrokeWord TakeKeystroke() override;
  void HookBreak(Hook hook) override;
  void HookInterrupt(Hook hook) override;
  void* AllocateMemory(uint32_t bytes) override;
  void WriteStandardOutput(const char* text, uint32_t length) override;
  [[noreturn]] void EndProcess(uint8_t status) override;

 private:
  // Reads what has arrived (keys, signals, a new size) and acts on it; with a deadline, waits for
  // input or a signal until then (a deadline of -1 waits until something comes).
  void Pump(int64_t deadline_ns);
  void ReadInput(int64_t now_ns);
  void Refit();
  // Sends the frame as it now stands, unless the terminal is still busy with an earlier one.
  void Present();
  void PresentText();
  void WriteTerminal(const std::string& bytes);
  void SetRestoreSequence(const char* sequence);

  int tty_;
  termios saved_{};
  CellPainter painter_;
  TextPainter text_painter_;
  KeyDecoder decoder_;
  std::vector<DecodedKey> decoded_;
  std::deque<KeystrokeWord> keys_;
  Hook break_hook_{};
  Hook interrupt_hook_{};
  bool break_waiting_ = false;

  VideoMode mode_ = VideoMode::Text80x25;
  bool shown_ = true;
  bool alternate_screen_ = false;
  bool repaint_ = false;     // the screen is not known: the whole picture goes out next
  bool text_taken_ = false;  // the text screen is the terminal (after the switch to text)
  FrameBuffer frame_{};
  Palette colours_{};
  TextCell text_[kTextCells]{};
  TextPosition cursor_{};
  int terminal_rows_ = 25;

  FrameClock clock_;
  int64_t last_input_ns_ = 0;
  std::string output_;
  std::string held_standard_output_;  // written while the alternate screen hides it
};

}  // namespace endscreen
