/*
 * Turns a text screen into terminal escape codes and UTF-8, and matches 24-bit colours to the
 * xterm palette. The two halves are independent: PaintText builds its SGR codes straight from the
 * cell attributes, while NearestColour converts the wanted colour to CIELAB and searches a table
 * made from XtermColour. Output is appended to the caller's string, so the order of calls is the
 * order on the terminal. The painter's only changing state is the count of rows sent.
 */
#include "hosts/common/TextPainter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "hosts/common/Cp437.h"

namespace endscreen {

namespace {

constexpr uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// xterm's default colours for the first 16 entries.
constexpr uint32_t kXtermFirst16[16] = {0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD,
                                        0x00CDCD, 0xE5E5E5, 0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00,
                                        0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

struct Lab {
  double L, A, B;
};

// Undoes the sRGB transfer curve, giving 0 to 1, because the matrix in LabOf holds only for linear
// light.
double Linear(uint8_t value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The straight piece near zero avoids the cube root's infinite slope there. Zero gives 16/116,
// which LabOf turns into L = 0 for black.
double LabCurve(double t) {
  return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}

// sRGB to CIELAB under D65.
Lab LabOf(uint32_t rgb) {
  const double r = Linear(static_cast<uint8_t>(rgb >> 16));
  const double g = Linear(static_cast<uint8_t>(rgb >> 8));
  const double b = Linear(static_cast<uint8_t>(rgb));
  // Dividing by the white point brings white to about 1 on all three axes, so greys get A and B
  // near 0.
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  const double fx = LabCurve(x), fy = LabCurve(y), fz = LabCurve(z);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double Squared(const Lab& p, const Lab& q) {
  return (p.L - q.L) * (p.L - q.L) + (p.A - q.A) * (p.A - q.A) + (p.B - q.B) * (p.B - q.B);
}

// The xterm palette in CIELAB, worked out once.
const Lab* PaletteLab() {
  // Built on the first call; C++ makes the initialisation of a local static thread-safe.
  static const struct Table {
    Lab Entries[256];
    Table() {
      for (int i = 0; i < 256; ++i) Entries[i] = LabOf(XtermColour(static_cast<uint8_t>(i)));
    }
  } table;
  return table.Entries;
}

// The VGA's colour order (blue, green, red bits) in the ANSI order (red, green, blue bits).
constexpr uint8_t kAnsiOfVga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The leading 0 resets everything, so no bold or colour carries over from the previous run.
// Attribute 1Eh gives ESC[0;93;44m, or ESC[0;1;33;44m with eight colours.
void AppendAttribute(uint8_t attribute, ColourDepth depth, std::string& out) {
  out += "\x1b[0";
  if (attribute != 0x07) {
    const uint8_t foreground = attribute & 0x0F;
    const uint8_t background = attribute >> 4 & 0x07;
    out += ';';
    // Eight colours have no bright forms: bold stands for them, as on the terminals of old.
    if (foreground & 8 && depth == ColourDepth::Palette8) out += "1;";
    const bool bright = foreground & 8 && depth != ColourDepth::Palette8;
    AppendDecimal((bright ? 90u : 30u) + kAnsiOfVga[foreground & 7], out);
    out += ';';
    AppendDecimal(40u + kAnsiOfVga[background], out);
  }
  out += 'm';
}

// A space in another attribute may show a background, so it does not count as blank.
bool IsDefaultBlank(const TextCell& cell) {
  return cell.Character == 0x20 && cell.Attribute == 0x07;
}

}  // namespace

void AppendDecimal(unsigned value, std::string& out) {
  // Ten digits hold the largest 32-bit value, so the conversion cannot run out of room.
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

uint32_t XtermColour(uint8_t index) {
  if (index < 16) return kXtermFirst16[index];
  if (index >= 232) {
    const uint32_t level = 8u + 10u * (index - 232u);
    return level << 16 | level << 8 | level;
  }
  // Index 208 is 192 in the cube: digits 5, 2, 0, hence FF8700h.
  const int cube = index - 16;
  return static_cast<uint32_t>(kCubeLevels[cube / 36]) << 16 |
         static_cast<uint32_t>(kCubeLevels[cube / 6 % 6]) << 8 | kCubeLevels[cube % 6];
}

double PerceivedDistance(uint32_t first, uint32_t second) {
  return std::sqrt(Squared(LabOf(first), LabOf(second)));
}

uint32_t NearestColour(ColourDepth depth, uint8_t red, uint8_t green, uint8_t blue) {
  const uint32_t rgb = static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue;
  if (depth == ColourDepth::TrueColour) return rgb;
  const int first = depth == ColourDepth::Palette256 ? 16 : 0;
  const int end = depth == ColourDepth::Palette256 ? 256 : depth == ColourDepth::Palette16 ? 16 : 8;
  const Lab want = LabOf(rgb);
  const Lab* palette = PaletteLab();
  int best = first;
  double best_distance = Squared(want, palette[first]);
  for (int i = first + 1; i < end; ++i) {
    const double distance = Squared(want, palette[i]);
    // Squared distances order the same as true ones, so no root is taken; on a tie the lower index
    // stays.
    if (distance < best_distance) best = i, best_distance = distance;
  }
  return static_cast<uint32_t>(best);
}

void TextPainter::PaintText(const TextCell* cells, TextPosition cursor, std::string& out) {
  // The cursor's own row is held back: with 3 rows sent and the cursor on row 5, rows 3 and 4 go
  // out. A cursor that moved up sends nothing.
  const int rows = std::min<int>(cursor.Row, kTextRows);
  for (; rows_sent_ < rows; ++rows_sent_) {
    const TextCell* line = cells + rows_sent_ * kTextColumns;
    int end = kTextColumns;
    while (end > 0 && IsDefaultBlank(line[end - 1])) --end;
    // No attribute equals -1, so the first cell kept always sets its colours.
    int attribute = -1;
    for (int column = 0; column < end; ++column) {
      if (line[column].Attribute != attribute) {
        attribute = line[column].Attribute;
        AppendAttribute(static_cast<uint8_t>(attribute), depth_, out);
      }
      AppendCp437AsUtf8(line[column].Character, out);
    }
    // The line ends in the terminal's own colours, so the newline does not paint the next one.
    if (attribute != -1 && attribute != 0x07) out += "\x1b[0m";
    out += "\r\n";
  }
}

}  // namespace endscreen
