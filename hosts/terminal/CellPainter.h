// The 320x200 frame as terminal cells.
//
// A terminal cell is about twice as tall as it is wide, so a half block gives two square pixels
// per cell: ▀ with the top pixel as its foreground and the bottom pixel as its background, or ▄
// the other way round; a cell whose two pixels agree is a blank in that background (or a half
// block in that colour over itself: never █ over another background, which shows at the glyph's
// edges as seams in terminals whose fonts do not fill the cell). The picture is fitted at 4:3 (the
// CRT's shape, which made the VGA's pixels 1.2 times as tall as wide), centred, with black around
// it. Each frame sends only the cells whose colours changed, and no colour code the terminal
// already has in force: the picture is 80 % background, and the wave moves only part of it from
// frame to frame.
//
// Colour codes are most of the bytes (a 24-bit one is up to 19), so each row of changed cells is
// encoded by a search over the ways of drawing it: which of the four characters each cell takes
// (and so which colours stay in force for the next one), and whether a run of unchanged cells
// between changed ones is stepped over with the cursor or drawn again when that is shorter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/Host.h"
#include "hosts/common/TextPainter.h"
#include "wave/FrameBuffer.h"

namespace endscreen {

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
  // The terminal turned out to take another depth: every cell is painted again in it.
  void SetDepth(ColourDepth depth);

  // Appends what turns the screen into this frame (or into black, when not shown): the changed
  // cells inside one synchronized update. Appends nothing when no cell changes. With a budget,
  // rows are painted in turn until it is spent (at least one row; the rest keep what they show,
  // and the next frames start where this one stopped, so every row gets its turn and the newest
  // frame is what each row catches up with).
  void PaintFrame(const uint8_t* pixels, bool shown, std::string& out,
                  size_t budget = static_cast<size_t>(-1));

 private:
  struct Cell {
    uint32_t Top = 0;
    uint32_t Bottom = 0;
    bool operator==(const Cell&) const = default;
  };
  static constexpr uint32_t kUnknown = 0xFFFFFFFF;

  enum class Glyph : uint8_t { Skip, Upper, Lower, Blank };
  // One way of having drawn a row up to a cell: the colours then in force, the cells stepped over
  // since the cursor's place, and the bytes it took.
  struct Step {
    uint32_t Foreground;
    uint32_t Background;
    uint32_t Cost;
    uint32_t Rank;  // Cost and the cursor movement still owed for the skipped cells
    uint16_t Skipped;
    uint16_t From;  // the step it continues, in the previous cell's set
    Glyph How;      // what the cell got
  };
  // The cheapest ways kept per cell; keeping more finds no shorter rows in the artwork.
  static constexpr int kStepsPerCell = 3;

  // The bytes of the row's cells first..last; the cursor starts at first, the colours in force.
  void PaintRow(int row, int first, int last, const uint8_t* changed, std::string& out);
  void AppendColours(uint32_t foreground, uint32_t background, std::string& out);
  void AppendColour(bool foreground, uint32_t tagged, std::string& out);
  // The digits of a colour's SGR parameters, worked out once per colour.
  struct ColourText {
    uint32_t Colour = 0xFFFFFFFF;
    uint8_t Length = 0;
    char Digits[11] = {};
  };
  const ColourText& TextOf(uint32_t tagged);
  static constexpr unsigned kTextSlotBits = 10;
  // A colour as the painter keeps it: the colour (0xRRGGBB or a palette index) with the length of
  // its SGR parameters above it, so the search over a row never works a length out.
  uint32_t Tagged(uint32_t colour) const;
  static constexpr uint32_t kColourBits = 0xFFFFFF;
  static constexpr unsigned kLengthShift = 24;
  static constexpr uint32_t kLengthMask = 31;
  static constexpr unsigned kLongerShift = 29;  // a background one digit longer (100-107)
  static constexpr uint32_t kLongerBackground = 1u << kLongerShift;

  ColourDepth depth_;
  CellLayout layout_{};
  std::vector<Cell> screen_;      // what each cell shows now
  std::vector<Cell> want_;        // the row being painted, as it should be
  std::vector<uint8_t> changed_;  // which of its cells differ from the screen
  std::vector<Step> steps_;       // the search over the row: kStepsPerCell per cell
  std::vector<uint8_t> step_counts_;
  std::vector<uint8_t> path_;            // the cheapest way through the row, a step per cell
  std::vector<uint16_t> source_column_;  // frame column of each picture column
  std::vector<uint16_t> source_row_;     // frame row of each half-cell row
  uint32_t colour_of_index_[kPaletteEntries] = {};
  ColourText texts_[1u << kTextSlotBits];
  uint8_t dac_[kPaletteBytes] = {};  // the palette colour_of_index_ was worked out for
  int next_row_ = 0;                 // where a frame cut short by its budget goes on
  bool colours_known_ = false;
  uint32_t black_ = 0;
  uint32_t foreground_ = kUnknown;  // the colours the terminal has in force
  uint32_t background_ = kUnknown;
};

}  // namespace endscreen
