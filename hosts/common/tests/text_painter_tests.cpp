// The text screen as terminal lines, and the 256-colour palette's nearest colour.
#include <gtest/gtest.h>

#include <string>

#include "hosts/common/TextPainter.h"

namespace endscreen {
namespace {

TEST(Nearest256, CubeAndGreys) {
  EXPECT_EQ(Nearest256(0, 0, 0), 16);
  EXPECT_EQ(Nearest256(255, 255, 255), 231);
  EXPECT_EQ(Nearest256(255, 0, 0), 196);
  EXPECT_EQ(Nearest256(0, 95, 255), 27);
  EXPECT_EQ(Nearest256(128, 128, 128), 244);  // the grey ramp is nearer than the cube's 102
  EXPECT_EQ(Nearest256(8, 8, 8), 232);
}

TEST(TextPainter, CreditsInTheTerminalsColoursWithTheCursorBelow) {
  TextCell cells[kTextCells];
  for (TextCell& cell : cells) cell = {0x20, 0x07};
  const char banner[] = "\xC4\xCD[x]\xCD\xC4";
  for (int i = 0; banner[i] != '\0'; ++i) cells[i] = {static_cast<uint8_t>(banner[i]), 0x07};
  cells[3 * kTextColumns] = {'A', 0x1E};  // yellow on blue
  cells[3 * kTextColumns + 1] = {'B', 0x07};

  TextPainter painter(ColourDepth::TrueColour);
  painter.Clear();
  std::string out;
  painter.PaintText(cells, {9, 0}, {80, 25}, out);
  EXPECT_EQ(out,
            "\x1b[1;1H\x1b[0m\xE2\x94\x80\xE2\x95\x90[x]\xE2\x95\x90\xE2\x94\x80\x1b[K"
            "\x1b[4;1H\x1b[0;93;44mA\x1b[0mB\x1b[K"
            "\x1b[10;1H");

  // Only changed rows go out again.
  cells[kTextColumns] = {'^', 0x07};
  out.clear();
  painter.PaintText(cells, {2, 0}, {80, 25}, out);
  EXPECT_EQ(out, "\x1b[2;1H\x1b[0m^\x1b[K\x1b[3;1H");
}

}  // namespace
}  // namespace endscreen
