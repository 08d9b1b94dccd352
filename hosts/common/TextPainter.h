// The text screen on a terminal, and what the terminal painters share: the colour depth a terminal
// takes, the nearest colour of its 256-colour palette, and the cursor and number codes.
#pragma once

#include <cstdint>
#include <string>

#include "host/Host.h"

namespace endscreen {

enum class ColourDepth : uint8_t {
  TrueColour,  // 24-bit SGR 38;2 / 48;2: what the terminal advertises with COLORTERM
  Palette256,  // the xterm 256-colour palette's cube and greys (terminfo colors#256)
  Palette16,   // the eight ANSI colours and their bright forms (colors#16)
  Palette8,    // the eight ANSI colours (colors#8: xterm, the Linux console)
};

// The colour a depth offers nearest to an 8-bit colour, by the distance in CIELAB (which follows
// how different two colours look, as RGB does not): an index of the xterm palette, among the cube
// and greys for 256 colours (their values do not depend on the user's theme, as the first 16 do),
// among the first 16 or 8 for the smaller depths, taken in xterm's default colours. For TrueColour
// the colour itself, as 0xRRGGBB.
uint32_t NearestColour(ColourDepth depth, uint8_t red, uint8_t green, uint8_t blue);
inline uint8_t Nearest256(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint8_t>(NearestColour(ColourDepth::Palette256, red, green, blue));
}
// The 8-bit colour (0xRRGGBB) an xterm shows for a palette index in its default colours.
uint32_t XtermColour(uint8_t index);
// The CIELAB distance between two 8-bit colours (0xRRGGBB).
double PerceivedDistance(uint32_t first, uint32_t second);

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
