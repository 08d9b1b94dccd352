// The console the program was started from (cmd, PowerShell, Windows Terminal), when it has one:
// the credits are written there, where they stay readable after the program has ended, and the
// keys typed in it before the window opened are the program's first keystrokes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "host/Host.h"
#include "hosts/common/TextPainter.h"
#include "hosts/windows/KeyTranslation.h"

namespace endscreen::windows {

class ConsoleCredits {
 public:
  ConsoleCredits() = default;
  ConsoleCredits(const ConsoleCredits&) = delete;
  ConsoleCredits& operator=(const ConsoleCredits&) = delete;

  // Attaches to the console of the process that started this one; false when there is none (a
  // start from the desktop).
  bool Attach();
  bool Attached() const { return output_ != INVALID_HANDLE_VALUE; }
  // The key presses waiting in the console's input, taken from it.
  std::vector<KeyPress> TakeKeysTyped();
  // The console's window cleared to its own colours, the cursor at its top-left corner.
  void Clear();
  // The rows that the cursor has left since the last write, as lines.
  void Write(const TextCell* cells, TextPosition cursor);
  // Text as it is (the run-time error report).
  void WriteRaw(const char* text, size_t length);
  // The console as it was found: its mode and colours.
  void Detach();

 private:
  void WriteUtf8(const std::string& text);
  void WriteWithAttributes(const TextCell* cells, TextPosition cursor);

  HANDLE output_ = INVALID_HANDLE_VALUE;
  HANDLE input_ = INVALID_HANDLE_VALUE;
  DWORD mode_found_ = 0;
  WORD attributes_found_ = 0x07;
  // Virtual-terminal processing on: the terminal painter's lines. Off (an older console): the
  // console's own attributes, row by row.
  bool terminal_codes_ = false;
  TextPainter painter_{ColourDepth::TrueColour};
  int rows_sent_ = 0;
  std::string out_;
};

}  // namespace endscreen::windows
