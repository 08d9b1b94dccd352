// The 320x200 frame as terminal cells, and the text screen as terminal lines.
//
// A terminal cell is about twice as tall as it is wide, so the upper half block ▀ with the top
// pixel as its foreground and the bottom pixel as its background gives two square pixels per cell.
// The picture is fitted at 4:3 (the CRT's shape, which made the VGA's pixels 1.2 times as tall as
// wide), centred, with black around it. Each frame sends only the cells whose colours changed, and
// no colour code the terminal already has in force: the picture is 80 % background, and the wave
// moves only part of it from frame to frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/Host.h"
#include "wave/FrameBuffer.h"

namespace endscreen {

enum class ColourDepth : uint8_t {
  TrueColour,  // 24-bit SGR 38;2 / 48;2: what the terminal advertises with COLORTERM
  Palette256,  // the xterm 256-colour palette's cube and greys, for every other terminal
};

// The xterm 256-colour index nearest to an 8-bit colour (among the 6x6x6 cube and the 24 greys,
// whose values do not depend on the user's theme as the first 16 do).
uint8_t Nearest256(uint8_t red, uint8_t green, uint8_t blue);

// Where the picture lies in the terminal, in cells.
struct CellLayout {
  int Columns = 0;  // the terminal's size
  int Rows = 0;
  int Left = 0;  // the picture's cells
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// The largest 4:3 picture, two pixels per cell, that fits the terminal, centred.
CellLayout FitPicture(int columns, int rows);

class CellPainter {
 public:
  explicit CellPainter(ColourDepth depth);

  ColourDepth Depth() const { return depth_; }
  const CellLayout& Layout() const { return layout_; }

  // A new terminal size: every cell is painted again by the next frame.
  void Fit(int columns, int rows);
  // The screen's contents are no longer known (cleared, or another program drew on it).
  void Invalidate();

  // The palette the frame is shown in, 6-bit as the DAC takes it.
  void SetColours(const Palette& colours);

  // Appends what turns the screen into this frame (or into black, when not shown): the changed
  // cells inside one synchronized update. Appends nothing when no cell changes.
  void PaintFrame(const uint8_t* pixels, bool shown, std::string& out);

 private:
  struct Cell {
    uint32_t Top = 0;
    uint32_t Bottom = 0;
    bool operator==(const Cell&) const = default;
  };
  static constexpr uint32_t kUnknown = 0xFFFFFFFF;

  void AppendColours(uint32_t foreground, uint32_t background, std::string& out);
  void AppendColour(bool foreground, uint32_t colour, std::string& out) const;

  ColourDepth depth_;
  CellLayout layout_{};
  std::vector<Cell> screen_;             // what each cell shows now
  std::vector<uint16_t> source_column_;  // frame column of each picture column
  std::vector<uint16_t> source_row_;     // frame row of each half-cell row
  uint32_t colour_of_index_[kPaletteEntries] = {};
  uint32_t black_ = 0;
  uint32_t foreground_ = kUnknown;  // the colours the terminal has in force
  uint32_t background_ = kUnknown;
};

// The text screen on the terminal, from its top line, in the terminal's own colours: attribute 07
// (light grey on black, what the program found at start-up) is the terminal's default colours,
// other attributes are SGR colours. Only rows that changed since the last call are sent.
class TextPainter {
 public:
  // Forget what was sent: the terminal has just been cleared.
  void Clear();
  // Appends what brings the terminal's lines up to date with the cells, then puts the cursor there.
  void PaintText(const TextCell* cells, TextPosition cursor, int terminal_rows, std::string& out);

 private:
  TextCell shown_[kTextCells]{};
};

}  // namespace endscreen
