#include "hosts/terminal/CellPainter.h"

#include <algorithm>
#include <charconv>

#include "hosts/common/VgaColours.h"

namespace endscreen {

namespace {

constexpr char kUpperHalfBlock[] = "\xE2\x96\x80";  // ▀
constexpr char kLowerHalfBlock[] = "\xE2\x96\x84";  // ▄

unsigned Digits(unsigned value) {
  return 1u + (value >= 10) + (value >= 100) + (value >= 1000) + (value >= 10000);
}

// A run of unchanged cells this long is always stepped over: drawing it again costs a byte or
// more per cell, more than moving the cursor, and anything else the drawing could do on the way
// (a colour set early) is as cheap at the next changed cell.
constexpr int kLongestRedrawnRun = 12;

// Moving the cursor on by skipped cells to column: CSI n C, or CSI row;column H where that is
// shorter (never, while terminals are narrower than a thousand columns).
inline unsigned CursorForwardLength(int row, int column, unsigned skipped) {
  if (skipped == 0) return 0;
  const unsigned forward = skipped == 1 ? 3 : 3 + Digits(skipped);
  const unsigned absolute =
      4 + Digits(static_cast<unsigned>(row + 1)) + Digits(static_cast<unsigned>(column + 1));
  return std::min(forward, absolute);
}

void AppendCursorForward(int row, int column, unsigned skipped, std::string& out) {
  const unsigned forward = skipped == 1 ? 3 : 3 + Digits(skipped);
  if (CursorForwardLength(row, column, skipped) < forward) {
    AppendCursorTo(row, column, out);
    return;
  }
  out += "\x1b[";
  if (skipped > 1) AppendDecimal(skipped, out);
  out += 'C';
}

}  // namespace

CellLayout FitPicture(int columns, int rows) {
  CellLayout layout;
  layout.Columns = std::max(columns, 0);
  layout.Rows = std::max(rows, 0);
  // Square half-cells: 4:3 means Width : 2 * Height = 4 : 3.
  layout.Height = std::min(layout.Rows, (3 * layout.Columns + 4) / 8);
  layout.Width = std::min(layout.Columns, (8 * layout.Height + 1) / 3);
  layout.Left = (layout.Columns - layout.Width) / 2;
  layout.Top = (layout.Rows - layout.Height) / 2;
  return layout;
}

uint32_t CellPainter::Tagged(uint32_t colour) const {
  unsigned length;
  switch (depth_) {
    case ColourDepth::TrueColour:
      length = 7 + Digits(colour >> 16) + Digits(colour >> 8 & 0xFF) + Digits(colour & 0xFF);
      break;
    case ColourDepth::Palette256:
      length = 5 + Digits(colour);
      break;
    default:
      length = 2;  // and a bright background one more
      if (colour >= 8) colour |= kLongerBackground;
      break;
  }
  return colour | length << kLengthShift;
}

CellPainter::CellPainter(ColourDepth depth) : depth_(depth) {
  black_ = Tagged(NearestColour(depth_, 0, 0, 0));
  SetColours(DefaultVgaPalette());
}

void CellPainter::Fit(int columns, int rows) {
  layout_ = FitPicture(columns, rows);
  source_column_.resize(layout_.Width);
  for (int x = 0; x < layout_.Width; ++x) {
    // Nearest neighbour, sampled at the centre of each terminal column.
    source_column_[x] = static_cast<uint16_t>((2 * x + 1) * kFrameColumns / (2 * layout_.Width));
  }
  source_row_.resize(2 * layout_.Height);
  for (int y = 0; y < 2 * layout_.Height; ++y) {
    source_row_[y] = static_cast<uint16_t>((2 * y + 1) * kFrameRows / (4 * layout_.Height));
  }
  Invalidate();
}

void CellPainter::Invalidate() {
  screen_.assign(static_cast<size_t>(layout_.Columns) * layout_.Rows, Cell{kUnknown, kUnknown});
  foreground_ = kUnknown;
  background_ = kUnknown;
}

void CellPainter::SetColours(const Palette& colours) {
  for (int i = 0; i < kPaletteEntries; ++i) {
    const uint8_t* dac = colours.Bytes + 3 * i;
    // The nearest colour is a search at the smaller depths: only entries that changed are redone.
    if (colours_known_ && dac[0] == dac_[3 * i] && dac[1] == dac_[3 * i + 1] &&
        dac[2] == dac_[3 * i + 2]) {
      continue;
    }
    colour_of_index_[i] =
        Tagged(NearestColour(depth_, DacTo8Bit(dac[0]), DacTo8Bit(dac[1]), DacTo8Bit(dac[2])));
    std::copy(dac, dac + 3, dac_ + 3 * i);
  }
  colours_known_ = true;
}

void CellPainter::SetDepth(ColourDepth depth) {
  if (depth == depth_) return;
  depth_ = depth;
  black_ = Tagged(NearestColour(depth_, 0, 0, 0));
  for (ColourText& text : texts_) text = ColourText{};
  Palette colours;
  std::copy(dac_, dac_ + kPaletteBytes, colours.Bytes);
  colours_known_ = false;
  SetColours(colours);
  Invalidate();
}

const CellPainter::ColourText& CellPainter::TextOf(uint32_t tagged) {
  // Direct-mapped by a multiplicative hash: the picture's 256 colours and black mostly fall into
  // slots of their own, and a colour that collides is only written out again.
  ColourText& text = texts_[(tagged * 2654435761u) >> (32 - kTextSlotBits)];
  if (text.Colour == tagged) return text;
  const uint32_t colour = tagged & kColourBits;
  char* end = text.Digits + sizeof text.Digits;
  char* at = text.Digits;
  if (depth_ == ColourDepth::TrueColour) {
    at = std::to_chars(at, end, colour >> 16).ptr;
    *at++ = ';';
    at = std::to_chars(at, end, colour >> 8 & 0xFF).ptr;
    *at++ = ';';
    at = std::to_chars(at, end, colour & 0xFF).ptr;
  } else {
    at = std::to_chars(at, end, colour).ptr;
  }
  text.Colour = tagged;
  text.Length = static_cast<uint8_t>(at - text.Digits);
  return text;
}

void CellPainter::AppendColour(bool foreground, uint32_t tagged, std::string& out) {
  const uint32_t colour = tagged & kColourBits;
  switch (depth_) {
    case ColourDepth::TrueColour:
    case ColourDepth::Palette256: {
      const bool true_colour = depth_ == ColourDepth::TrueColour;
      out.append(foreground ? (true_colour ? "38;2;" : "38;5;") : (true_colour ? "48;2;" : "48;5;"),
                 5);
      const ColourText& text = TextOf(tagged);
      out.append(text.Digits, text.Length);
      return;
    }
    default:
      // 30-37 and 40-47, the bright forms 90-97 and 100-107.
      AppendDecimal((colour < 8 ? (foreground ? 30u : 40u) : (foreground ? 82u : 92u)) + colour,
                    out);
      return;
  }
}

void CellPainter::AppendColours(uint32_t foreground, uint32_t background, std::string& out) {
  const bool set_foreground = foreground != foreground_;
  const bool set_background = background != background_;
  if (!set_foreground && !set_background) return;
  out += "\x1b[";
  if (set_foreground) {
    AppendColour(true, foreground, out);
    foreground_ = foreground;
    if (set_background) out += ';';
  }
  if (set_background) {
    AppendColour(false, background, out);
    background_ = background;
  }
  out += 'm';
}

void CellPainter::PaintRow(int row, int first, int last, const uint8_t* changed, std::string& out) {
  const Cell* want = want_.data();
  const int cells = last - first + 1;
  steps_.resize(static_cast<size_t>(cells) * kStepsPerCell);
  step_counts_.assign(static_cast<size_t>(cells), 0);
  path_.resize(static_cast<size_t>(cells));
  const Step start{foreground_, background_, 0, 0, 0, 0, Glyph::Skip};

  bool in_long_run = false;
  for (int column = first; column <= last; ++column) {
    const int index = column - first;
    const Step* before = index == 0 ? &start : &steps_[(index - 1) * kStepsPerCell];
    const int before_count = index == 0 ? 1 : step_counts_[index - 1];
    Step* steps = &steps_[index * kStepsPerCell];
    uint8_t& count = step_counts_[index];
    // Steps are ranked by their bytes plus the cursor movement a step over cells still owes.
    const auto offer = [&](Step step) {
      step.Rank = step.Cost + CursorForwardLength(row, column, step.Skipped);
      int worst = 0;
      for (int k = 0; k < count; ++k) {
        if (steps[k].Foreground == step.Foreground && steps[k].Background == step.Background &&
            steps[k].Skipped == step.Skipped) {
          if (step.Cost < steps[k].Cost) steps[k] = step;
          return;
        }
        if (steps[k].Rank > steps[worst].Rank) worst = k;
      }
      if (count < kStepsPerCell) {
        steps[count++] = step;
      } else if (step.Rank < steps[worst].Rank) {
        steps[worst] = step;
      }
    };
    // Where an unchanged run starts, its length.
    if (!changed[column] && (column == first || changed[column - 1])) {
      int end = column;
      while (end <= last && !changed[end]) ++end;
      in_long_run = end - column > kLongestRedrawnRun;
    }
    const Cell cell = want[column];
    // A cell in one colour leaves one of the two colours in force free: setting it now to a colour
    // the next cell needs shares the escape sequence.
    uint32_t next[2] = {kUnknown, kUnknown};
    if (column < last) next[0] = want[column + 1].Top, next[1] = want[column + 1].Bottom;

    for (int from = 0; from < before_count; ++from) {
      const Step& step = before[from];
      const auto link = static_cast<uint16_t>(from);
      if (!changed[column]) {
        offer({step.Foreground, step.Background, step.Cost, 0,
               static_cast<uint16_t>(step.Skipped + 1), link, Glyph::Skip});
        if (in_long_run) continue;
      }
      const uint32_t base = step.Cost + CursorForwardLength(row, column, step.Skipped);
      const auto draw = [&](Glyph glyph, uint32_t foreground, uint32_t background) {
        const bool set_foreground = foreground != step.Foreground;
        const bool set_background = background != step.Background;
        uint32_t cost = base + (glyph == Glyph::Blank ? 1 : 3);
        if (set_foreground || set_background) {
          cost += 3 + (set_foreground && set_background ? 1 : 0);
          if (set_foreground) cost += foreground >> kLengthShift & kLengthMask;
          if (set_background) {
            cost += (background >> kLengthShift & kLengthMask) + (background >> kLongerShift & 1);
          }
        }
        offer({foreground, background, cost, 0, 0, link, glyph});
      };
      draw(Glyph::Upper, cell.Top, cell.Bottom);
      if (cell.Top != cell.Bottom) {
        draw(Glyph::Lower, cell.Bottom, cell.Top);
        continue;
      }
      // One colour: a blank in it, whatever foreground is in force (▀ in it over itself is
      // offered above). Never █ over another background: that background shows at the glyph's
      // edges, as 1-pixel seams, in terminals whose fonts do not fill the cell exactly.
      draw(Glyph::Blank, step.Foreground, cell.Top);
      for (const uint32_t colour : next) {
        if (colour == kUnknown || colour == cell.Top || colour == step.Foreground) continue;
        draw(Glyph::Blank, colour, cell.Top);
      }
    }
  }

  // The cheapest way to the last cell (a changed one, so nothing is owed), traced back.
  const Step* steps = &steps_[(cells - 1) * kStepsPerCell];
  int best = 0;
  for (int k = 1; k < step_counts_[cells - 1]; ++k) {
    if (steps[k].Cost < steps[best].Cost) best = k;
  }
  for (int index = cells - 1; index >= 0; --index) {
    path_[index] = static_cast<uint8_t>(best);
    best = steps_[index * kStepsPerCell + best].From;
  }

  int skipped = 0;
  for (int index = 0; index < cells; ++index) {
    const Step& step = steps_[index * kStepsPerCell + path_[index]];
    if (step.How == Glyph::Skip) {
      ++skipped;
      continue;
    }
    if (skipped > 0) AppendCursorForward(row, first + index, skipped, out);
    skipped = 0;
    AppendColours(step.Foreground, step.Background, out);
    switch (step.How) {
      case Glyph::Upper:
        out += kUpperHalfBlock;
        break;
      case Glyph::Lower:
        out += kLowerHalfBlock;
        break;
      default:
        out += ' ';
        break;
    }
  }
}

void CellPainter::PaintFrame(const uint8_t* pixels, bool shown, std::string& out, size_t budget) {
  const size_t start = out.size();
  out += "\x1b[?2026h";
  const size_t header_end = out.size();
  want_.resize(static_cast<size_t>(layout_.Columns));
  changed_.resize(static_cast<size_t>(layout_.Columns));
  const bool limited = budget != static_cast<size_t>(-1);
  const int first_row = limited && next_row_ < layout_.Rows ? next_row_ : 0;
  for (int turn = 0; turn < layout_.Rows; ++turn) {
    const int row = (first_row + turn) % layout_.Rows;
    if (limited && out.size() - header_end >= budget) {
      next_row_ = row;
      break;
    }
    const int picture_row = row - layout_.Top;
    const bool in_rows = picture_row >= 0 && picture_row < layout_.Height;
    const uint8_t* top_line = nullptr;
    const uint8_t* bottom_line = nullptr;
    if (in_rows) {
      top_line = pixels + source_row_[2 * picture_row] * kFrameColumns;
      bottom_line = pixels + source_row_[2 * picture_row + 1] * kFrameColumns;
    }
    Cell* cells = screen_.data() + static_cast<size_t>(row) * layout_.Columns;
    int first = -1;
    int last = -1;
    for (int column = 0; column < layout_.Columns; ++column) {
      Cell want{black_, black_};
      const int picture_column = column - layout_.Left;
      if (shown && in_rows && picture_column >= 0 && picture_column < layout_.Width) {
        const uint16_t x = source_column_[picture_column];
        want = {colour_of_index_[top_line[x]], colour_of_index_[bottom_line[x]]};
      }
      want_[column] = want;
      changed_[column] = cells[column] != want;
      if (changed_[column]) {
        if (first < 0) first = column;
        last = column;
      }
    }
    if (first < 0) continue;
    // Each row starts from a cursor placed on its first changed cell. A row drawn to the right
    // margin leaves the cursor waiting to wrap, so it is never moved on from there.
    AppendCursorTo(row, first, out);
    PaintRow(row, first, last, changed_.data(), out);
    std::copy(want_.begin() + first, want_.begin() + last + 1, cells + first);
  }
  if (out.size() == header_end) {
    out.resize(start);
    return;
  }
  out += "\x1b[?2026l";
}

}  // namespace endscreen
