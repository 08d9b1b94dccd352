// The text screen's raster: glyphs against expectations written out here by hand, cells against
// the VGA's rules, and a whole screen against a golden image.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/Glyphs8x16.h"
#include "hosts/common/TextRaster.h"

namespace endscreen {
namespace {

// A few glyphs as the font draws them, written down independently of the font's source: a capital,
// the underscore on the cell's last-but-one row, and the two horizontal box lines on its middle
// rows (which must reach the eighth column to join their neighbours).
struct GlyphCase {
  uint8_t Character;
  uint8_t Rows[16];
};

constexpr GlyphCase kGlyphCases[] = {
    {'A', {0, 0, 0x38, 0x6C, 0xC6, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0}},
    {'_', {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0}},
    {0xC4, {0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
    {0xCD, {0, 0, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0}},
    {' ', {}},
};

TEST(Glyphs8x16, MatchTheirExpectedRows) {
  for (const GlyphCase& c : kGlyphCases) {
    const uint8_t* glyph = Glyph8x16(c.Character);
    for (int row = 0; row < 16; ++row) {
      EXPECT_EQ(glyph[row], c.Rows[row]) << "character " << int{c.Character} << " row " << row;
    }
  }
}

TEST(Glyphs8x16, EveryPrintableCharacterButTheSpaceHasPixels) {
  for (int c = 0x21; c < 0x7F; ++c) {
    const uint8_t* glyph = Glyph8x16(static_cast<uint8_t>(c));
    int lit = 0;
    for (int row = 0; row < 16; ++row) lit |= glyph[row];
    EXPECT_NE(lit, 0) << "character " << c << " is blank";
  }
}

// The pixel a cell should have, from the hand-written rows: the glyph in the foreground, its
// eighth column repeated in the ninth for C0h-DFh, the cursor's lines 13-14 filled.
uint8_t ExpectedPixel(const GlyphCase& glyph, uint8_t attribute, bool cursor, bool blink_off,
                      int line, int x) {
  const uint8_t background = attribute >> 4 & 7;
  const uint8_t foreground = (attribute & 0x80) != 0 && blink_off ? background : attribute & 15;
  if (cursor && (line == 13 || line == 14)) return foreground;
  const bool extends = glyph.Character >= 0xC0 && glyph.Character <= 0xDF;
  const int column = x < 8 ? x : extends ? 7 : -1;
  const bool lit = column >= 0 && (glyph.Rows[line] & (0x80 >> column)) != 0;
  return lit ? foreground : background;
}

struct CellCase {
  const char* Name;
  uint8_t Attribute;
  bool Cursor;
  BlinkPhase Phase;
};

constexpr CellCase kCellCases[] = {
    {"GreyOnBlack", 0x07, false, {true, true}},
    {"YellowOnBlue", 0x1E, false, {true, true}},
    {"CursorOn", 0x1E, true, {true, true}},
    {"CursorInItsOffPhase", 0x1E, true, {false, true}},
    {"BlinkingInItsOnPhase", 0xCF, false, {true, true}},
    {"BlinkingInItsOffPhase", 0xCF, false, {true, false}},
    {"BlinkingOffUnderTheCursor", 0x9A, true, {true, false}},
    {"BackgroundIgnoresTheIntensityBit", 0xF0, false, {true, true}},
};

TEST(TextRaster, CellsFollowTheVgasRules) {
  for (const CellCase& c : kCellCases) {
    for (const GlyphCase& glyph : kGlyphCases) {
      uint8_t pixels[kTextCellHeight][kTextCellWidth + 1];
      for (auto& line : pixels) line[kTextCellWidth] = 0xEE;  // must stay untouched
      DrawTextCell({glyph.Character, c.Attribute}, c.Cursor, c.Phase, &pixels[0][0],
                   kTextCellWidth + 1);
      const bool cursor = c.Cursor && c.Phase.CursorOn;
      for (int line = 0; line < kTextCellHeight; ++line) {
        for (int x = 0; x < kTextCellWidth; ++x) {
          ASSERT_EQ(pixels[line][x],
                    ExpectedPixel(glyph, c.Attribute, cursor, !c.Phase.CharactersOn, line, x))
              << c.Name << ", character " << int{glyph.Character} << ", line " << line << ", x "
              << x;
        }
        ASSERT_EQ(pixels[line][kTextCellWidth], 0xEE) << c.Name;
      }
    }
  }
}

TEST(TextRaster, BlinkPhasesFollowTheRefreshCount) {
  struct {
    uint64_t Frames;
    BlinkPhase Phase;
  } const cases[] = {{0, {true, true}},   {7, {true, true}},   {8, {false, true}},
                     {15, {false, true}}, {16, {true, false}}, {24, {false, false}},
                     {32, {true, true}},  {80, {true, false}}};
  for (const auto& c : cases) EXPECT_EQ(BlinkPhaseAt(c.Frames), c.Phase) << c.Frames;
}

// A screen that uses every character and attribute, the cursor, the blink bit and the box lines.
std::vector<TextCell> FixtureScreen() {
  std::vector<TextCell> cells(kTextCells, TextCell{0x20, 0x07});
  for (int i = 0; i < 256; ++i) {
    cells[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
  }
  const auto write = [&](int row, int column, const std::string& text, uint8_t attribute) {
    for (size_t i = 0; i < text.size(); ++i) {
      cells[row * kTextColumns + column + static_cast<int>(i)] = {static_cast<uint8_t>(text[i]),
                                                                  attribute};
    }
  };
  for (int row = 5; row < 5 + 6; ++row) {
    std::string line;
    for (int c = 0x20 + (row - 5) * 16; c < 0x30 + (row - 5) * 16 && c < 0x7F; ++c) {
      line += static_cast<char>(c);
    }
    write(row, 2, line, static_cast<uint8_t>(0x07 + row));
  }
  write(12, 0, std::string(80, '\xC4'), 0x0B);
  write(13, 10, "\xCD\xCD\xCD[ Closing ]\xCD\xCD\xCD", 0x1F);
  write(14, 10, "blinks", 0x8E);
  write(14, 20, "steady", 0x0E);
  write(24, 0, "last row__", 0x70);
  return cells;
}

const char* GoldenPath() { return ENDSCREEN_COMMON_GOLDEN_DIR "/text_screen.pgm"; }

std::string Pgm(const std::vector<uint8_t>& pixels) {
  std::ostringstream out;
  out << "P5\n" << kTextRasterWidth << ' ' << kTextRasterHeight << "\n15\n";
  out.write(reinterpret_cast<const char*>(pixels.data()),
            static_cast<std::streamsize>(pixels.size()));
  return out.str();
}

// The pixels of a PGM written by Pgm, or none when the file is missing or of another shape.
std::vector<uint8_t> ReadPgm(const char* path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string header = Pgm({});
  if (bytes.compare(0, header.size(), header) != 0) return {};
  return {bytes.begin() + static_cast<std::ptrdiff_t>(header.size()), bytes.end()};
}

// The golden image shows the expected screen; the diff shows it dimmed, with every pixel that
// differs in red (a PPM beside the test's working directory).
void WriteDiff(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual,
               const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << kTextRasterWidth << ' ' << kTextRasterHeight << "\n255\n";
  for (size_t i = 0; i < actual.size(); ++i) {
    const bool same = i < expected.size() && expected[i] == actual[i];
    const auto grey = static_cast<char>(i < expected.size() ? expected[i] * 4 : 0);
    const char pixel[3] = {same ? grey : '\xFF', same ? grey : '\0', same ? grey : '\0'};
    out.write(pixel, 3);
  }
}

TEST(TextRaster, WholeScreenMatchesTheGoldenImage) {
  const std::vector<TextCell> cells = FixtureScreen();
  TextScreenLook look;
  look.Cursor = {14, 16};
  look.Phase = {true, false};  // the cursor shown, blinking characters in their off phase
  std::vector<uint8_t> pixels(kTextRasterWidth * kTextRasterHeight, 0xEE);
  DrawTextScreen(cells.data(), look, pixels.data());
  for (uint8_t pixel : pixels) ASSERT_LT(pixel, 16);

  const char* update = std::getenv("ENDSCREEN_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(GoldenPath(), std::ios::binary) << Pgm(pixels);
    GTEST_SKIP() << "golden image written to " << GoldenPath();
  }
  const std::vector<uint8_t> golden = ReadPgm(GoldenPath());
  ASSERT_FALSE(golden.empty()) << GoldenPath()
                               << " is missing: run with ENDSCREEN_UPDATE_GOLDEN=1 to make it";
  if (golden != pixels) {
    WriteDiff(golden, pixels, "text_screen.diff.ppm");
    FAIL() << "the raster differs from " << GoldenPath()
           << "; text_screen.diff.ppm marks the pixels in red";
  }
}

TEST(TextRaster, OneCellRedrawnEqualsTheWholeScreenRedrawn) {
  std::vector<TextCell> cells = FixtureScreen();
  TextScreenLook look;
  look.Cursor = {3, 7};
  std::vector<uint8_t> whole(kTextRasterWidth * kTextRasterHeight);
  std::vector<uint8_t> patched(whole.size());
  DrawTextScreen(cells.data(), look, patched.data());
  // The cursor moves and its phase changes, a cell changes: only those cells are redrawn.
  const TextPosition old_cursor = look.Cursor;
  look.Cursor = {24, 79};
  look.Phase.CursorOn = true;
  cells[10 * kTextColumns + 40] = {'Z', 0x4F};
  for (TextPosition at : {old_cursor, look.Cursor, TextPosition{10, 40}}) {
    DrawTextScreenCell(cells.data(), look, at, patched.data());
  }
  DrawTextScreen(cells.data(), look, whole.data());
  EXPECT_EQ(patched, whole);
}

TEST(TextRaster, AHiddenCursorIsNotDrawn) {
  std::vector<TextCell> cells(kTextCells);
  TextScreenLook look;
  look.Cursor = {0, 0};
  look.CursorShown = false;
  std::vector<uint8_t> pixels(kTextRasterWidth * kTextRasterHeight, 0xEE);
  DrawTextScreen(cells.data(), look, pixels.data());
  EXPECT_EQ(pixels, std::vector<uint8_t>(pixels.size(), 0));
}

TEST(TextRaster, TellsWhetherAnyCellBlinks) {
  std::vector<TextCell> cells(kTextCells);
  EXPECT_FALSE(AnyCellBlinks(cells.data()));
  cells[kTextCells - 1].Attribute = 0x87;
  EXPECT_TRUE(AnyCellBlinks(cells.data()));
}

}  // namespace
}  // namespace endscreen
