// The hand-off of the text screen to the terminal the window was started from: when the program
// sets the text mode and the process has a controlling terminal, the window closes and the text
// screen (the credits) is written there, where it stays readable after the program has ended.
#pragma once

#include <string>

#include "host/Host.h"
#include "hosts/common/TextPainter.h"

namespace endscreen::sdl {

class TerminalCredits {
 public:
  TerminalCredits();
  ~TerminalCredits();
  TerminalCredits(const TerminalCredits&) = delete;
  TerminalCredits& operator=(const TerminalCredits&) = delete;

  // Opens the controlling terminal for writing; false when the process has none.
  bool Open();
  bool IsOpen() const { return terminal_ >= 0; }
  // The terminal cleared to its own colours, the cursor at the top-left corner.
  void Clear();
  // The lines that changed since the last write, then the cursor.
  void Write(const TextCell* cells, TextPosition cursor);
  // A few bytes as they are (for the "^C" of a break seen in the window).
  void WriteRaw(const char* bytes, size_t length);
  void Close();

 private:
  int terminal_ = -1;
  TextPainter painter_;
  std::string out_;
};

}  // namespace endscreen::sdl
