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

// value in decimal, appended to out.
void AppendDecimal(unsigned value, std::string& out);
// CSI row;column H for a position counted from 0.
void AppendCursorTo(int row, int column, std::string& out);

// The text screen on the terminal as lines, from its top line, in the terminal's own colours:
// attribute 07 (light grey on black, what the program found at start-up) is the terminal's default
// colours, other attributes are SGR colours. A row goes out once the cursor has left it below, as
// its text with the trailing blanks dropped and a newline: a terminal narrower than 80 columns
// wraps it, one shorter than 25 rows scrolls, and nothing is overwritten or lost. The cursor ends
// on the line after the last row sent, the line the cursor is on.
class TextPainter {
 public:
  explicit TextPainter(ColourDepth depth = ColourDepth::Palette256) : depth_(depth) {}

  ColourDepth Depth() const { return depth_; }

  // Forget what was sent: the terminal has just been cleared, its cursor at the top.
  void Clear() { rows_sent_ = 0; }
  // Appends the rows above the cursor not sent yet. A row already sent is not sent again.
  void PaintText(const TextCell* cells, TextPosition cursor, std::string& out);

 private:
  ColourDepth depth_;
  int rows_sent_ = 0;
};

}  // namespace endscreen
