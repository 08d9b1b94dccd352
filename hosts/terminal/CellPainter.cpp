#include "hosts/terminal/CellPainter.h"

#include <algorithm>
#include <charconv>

#include "hosts/common/Cp437.h"
#include "hosts/common/VgaColours.h"

namespace endscreen {

namespace {

void AppendNumber(unsigned value, std::string& out) {
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void AppendCursorTo(int row, int column, std::string& out) {
  out += "\x1b[";
  AppendNumber(static_cast<unsigned>(row + 1), out);
  out += ';';
  AppendNumber(static_cast<unsigned>(column + 1), out);
  out += 'H';
}

constexpr uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

int NearestCubeLevel(uint8_t value) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(kCubeLevels[i] - value) < std::abs(kCubeLevels[best] - value)) best = i;
  }
  return best;
}

int Distance(int r1, int g1, int b1, int r2, int g2, int b2) {
  return (r1 - r2) * (r1 - r2) + (g1 - g2) * (g1 - g2) + (b1 - b2) * (b1 - b2);
}

constexpr char kUpperHalfBlock[] = "\xE2\x96\x80";  // ▀

}  // namespace

uint8_t Nearest256(uint8_t red, uint8_t green, uint8_t blue) {
  const int r = NearestCubeLevel(red);
  const int g = NearestCubeLevel(green);
  const int b = NearestCubeLevel(blue);
  const int cube_distance =
      Distance(red, green, blue, kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]);
  // The greys 232..255 are 8, 18, .., 238.
  const int mean = (red + green + blue) / 3;
  const int grey = std::clamp((mean - 3) / 10, 0, 23);
  const int level = 8 + 10 * grey;
  const int grey_distance = Distance(red, green, blue, level, level, level);
  if (grey_distance < cube_distance) return static_cast<uint8_t>(232 + grey);
  return static_cast<uint8_t>(16 + 36 * r + 6 * g + b);
}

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

CellPainter::CellPainter(ColourDepth depth) : depth_(depth) {
  black_ = depth_ == ColourDepth::TrueColour ? 0 : Nearest256(0, 0, 0);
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
    const uint8_t r = DacTo8Bit(colours.Bytes[3 * i]);
    const uint8_t g = DacTo8Bit(colours.Bytes[3 * i + 1]);
    const uint8_t b = DacTo8Bit(colours.Bytes[3 * i + 2]);
    colour_of_index_[i] = depth_ == ColourDepth::TrueColour
                              ? static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b
                              : Nearest256(r, g, b);
  }
}

void CellPainter::AppendColour(bool foreground, uint32_t colour, std::string& out) const {
  if (depth_ == ColourDepth::TrueColour) {
    out += foreground ? "38;2;" : "48;2;";
    AppendNumber(colour >> 16, out);
    out += ';';
    AppendNumber(colour >> 8 & 0xFF, out);
    out += ';';
    AppendNumber(colour & 0xFF, out);
  } else {
    out += foreground ? "38;5;" : "48;5;";
    AppendNumber(colour, out);
  }
}

void CellPainter::AppendColours(uint32_t foreground, uint32_t background, std::string& out) {
  const bool set_foreground = foreground != kUnknown && foreground != foreground_;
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

void CellPainter::PaintFrame(const uint8_t* pixels, bool shown, std::string& out) {
  const size_t start = out.size();
  out += "\x1b[?2026h";
  const size_t header_end = out.size();
  int cursor_row = -1;  // where the terminal's cursor stands; -1 when not known
  int cursor_column = -1;
  for (int row = 0; row < layout_.Rows; ++row) {
    const int picture_row = row - layout_.Top;
    const bool in_rows = picture_row >= 0 && picture_row < layout_.Height;
    const uint8_t* top_line = nullptr;
    const uint8_t* bottom_line = nullptr;
    if (in_rows) {
      top_line = pixels + source_row_[2 * picture_row] * kFrameColumns;
      bottom_line = pixels + source_row_[2 * picture_row + 1] * kFrameColumns;
    }
    Cell* cells = screen_.data() + static_cast<size_t>(row) * layout_.Columns;
    for (int column = 0; column < layout_.Columns; ++column) {
      Cell want{black_, black_};
      const int picture_column = column - layout_.Left;
      if (shown && in_rows && picture_column >= 0 && picture_column < layout_.Width) {
        const uint16_t x = source_column_[picture_column];
        want = {colour_of_index_[top_line[x]], colour_of_index_[bottom_line[x]]};
      }
      if (cells[column] == want) continue;
      cells[column] = want;
      if (row != cursor_row) {
        AppendCursorTo(row, column, out);
      } else if (column != cursor_column) {
        out += "\x1b[";
        if (column - cursor_column > 1) AppendNumber(static_cast<unsigned>(column - cursor_column), out);
        out += 'C';
      }
      if (want.Top == want.Bottom) {
        // One colour: a blank in that background says it with the fewest bytes.
        AppendColours(kUnknown, want.Top, out);
        out += ' ';
      } else {
        AppendColours(want.Top, want.Bottom, out);
        out += kUpperHalfBlock;
      }
      cursor_row = row;
      cursor_column = column + 1;
      // At the right margin the cursor waits to wrap: move it explicitly from there.
      if (cursor_column >= layout_.Columns) cursor_row = -1;
    }
  }
  if (out.size() == header_end) {
    out.resize(start);
    return;
  }
  out += "\x1b[?2026l";
}

void TextPainter::Clear() {
  for (TextCell& cell : shown_) cell = {0x20, 0x07};
}

namespace {

// The VGA's colour order (blue, green, red bits) in the ANSI order (red, green, blue bits).
constexpr uint8_t kAnsiOfVga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendAttribute(uint8_t attribute, std::string& out) {
  out += "\x1b[0";
  if (attribute != 0x07) {
    const uint8_t foreground = attribute & 0x0F;
    const uint8_t background = attribute >> 4 & 0x07;
    out += ';';
    AppendNumber((foreground & 8 ? 90u : 30u) + kAnsiOfVga[foreground & 7], out);
    out += ';';
    AppendNumber(40u + kAnsiOfVga[background], out);
  }
  out += 'm';
}

bool IsDefaultBlank(const TextCell& cell) { return cell.Character == 0x20 && cell.Attribute == 0x07; }

}  // namespace

void TextPainter::PaintText(const TextCell* cells, TextPosition cursor, int terminal_rows,
                            std::string& out) {
  const int rows = std::min(kTextRows, terminal_rows);
  for (int row = 0; row < rows; ++row) {
    const TextCell* line = cells + row * kTextColumns;
    TextCell* shown = shown_ + row * kTextColumns;
    bool same = true;
    for (int column = 0; column < kTextColumns && same; ++column) {
      same = line[column].Character == shown[column].Character &&
             line[column].Attribute == shown[column].Attribute;
    }
    if (same) continue;
    int end = kTextColumns;
    while (end > 0 && IsDefaultBlank(line[end - 1])) --end;
    AppendCursorTo(row, 0, out);
    int attribute = -1;
    for (int column = 0; column < end; ++column) {
      if (line[column].Attribute != attribute) {
        attribute = line[column].Attribute;
        AppendAttribute(static_cast<uint8_t>(attribute), out);
      }
      AppendCp437AsUtf8(line[column].Character, out);
    }
    // The rest of the line in the terminal's own colours.
    if (attribute != 0x07) out += "\x1b[0m";
    if (end < kTextColumns) out += "\x1b[K";
    for (int column = 0; column < kTextColumns; ++column) shown[column] = line[column];
  }
  AppendCursorTo(std::min<int>(cursor.Row, std::max(rows - 1, 0)), cursor.Column, out);
}

}  // namespace endscreen
