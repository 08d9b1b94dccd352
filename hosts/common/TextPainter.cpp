#include "hosts/common/TextPainter.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "hosts/common/Cp437.h"

namespace endscreen {

namespace {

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

// The VGA's colour order (blue, green, red bits) in the ANSI order (red, green, blue bits).
constexpr uint8_t kAnsiOfVga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendAttribute(uint8_t attribute, std::string& out) {
  out += "\x1b[0";
  if (attribute != 0x07) {
    const uint8_t foreground = attribute & 0x0F;
    const uint8_t background = attribute >> 4 & 0x07;
    out += ';';
    AppendDecimal((foreground & 8 ? 90u : 30u) + kAnsiOfVga[foreground & 7], out);
    out += ';';
    AppendDecimal(40u + kAnsiOfVga[background], out);
  }
  out += 'm';
}

bool IsDefaultBlank(const TextCell& cell) {
  return cell.Character == 0x20 && cell.Attribute == 0x07;
}

}  // namespace

void AppendDecimal(unsigned value, std::string& out) {
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void AppendCursorTo(int row, int column, std::string& out) {
  out += "\x1b[";
  AppendDecimal(static_cast<unsigned>(row + 1), out);
  out += ';';
  AppendDecimal(static_cast<unsigned>(column + 1), out);
  out += 'H';
}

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

void TextPainter::PaintText(const TextCell* cells, TextPosition cursor, std::string& out) {
  const int rows = std::min<int>(cursor.Row, kTextRows);
  for (; rows_sent_ < rows; ++rows_sent_) {
    const TextCell* line = cells + rows_sent_ * kTextColumns;
    int end = kTextColumns;
    while (end > 0 && IsDefaultBlank(line[end - 1])) --end;
    int attribute = -1;
    for (int column = 0; column < end; ++column) {
      if (line[column].Attribute != attribute) {
        attribute = line[column].Attribute;
        AppendAttribute(static_cast<uint8_t>(attribute), out);
      }
      AppendCp437AsUtf8(line[column].Character, out);
    }
    // The line ends in the terminal's own colours, so the newline does not paint the next one.
    if (attribute != -1 && attribute != 0x07) out += "\x1b[0m";
    out += "\r\n";
  }
}

}  // namespace endscreen
