// The text screen on a terminal, and what the terminal painters share: the colour depth a terminal
// takes, the nearest colour of its 256-colour palette, and the cursor and number codes.
#pragma once

#include <cstdint>
#include <string>

#include "host/Host.h"

namespace endscreen {

enum class ColourDepth : uint8_t {
  TrueColour,  // 24-bit SGR 38;2 / 48;2: what the terminal advertises with COLORTERM
  Palette256,  // the xterm 256-colour palette's cube and greys, for every other terminal
};

// The xterm 256-colour index nearest to an 8-bit colour (among the 6x6x6 cube and the 24 greys,
// whose values do not depend on the user's theme as the first 16 do).
uint8_t Nearest256(uint8_t red, uint8_t green, uint8_t blue);

// A terminal's size in cells.
struct TerminalSize {
  int Columns = 80;
  int Rows = 24;
};

// value in decimal, appended to out.
void AppendDecimal(unsigned value, std::string& out);
// CSI row;column H for a position counted from 0.
void AppendCursorTo(int row, int column, std::string& out);

// The text screen on the terminal, from its top line, in the terminal's own colours: attribute 07
// (light grey on black, what the program found at start-up) is the terminal's default colours,
// other attributes are SGR colours. Only rows that changed since the last call are sent.
class TextPainter {
 public:
  explicit TextPainter(ColourDepth depth = ColourDepth::Palette256) : depth_(depth) {}

  ColourDepth Depth() const { return depth_; }

  // Forget what was sent: the terminal has just been cleared.
  void Clear();
  // Appends what brings the terminal's lines up to date with the cells, then puts the cursor there.
  void PaintText(const TextCell* cells, TextPosition cursor, TerminalSize terminal,
                 std::string& out);

 private:
  ColourDepth depth_;
  TextCell shown_[kTextCells]{};
};

}  // namespace endscreen
