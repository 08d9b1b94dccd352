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

// The nearest colour at each depth, by how different colours look: a dark blue is nearer the
// cube's dark blue than its grey, an orange nearer yellow than red among eight colours.
TEST(NearestColour, EachDepth) {
  struct Case {
    ColourDepth Depth;
    uint32_t Colour;
    uint32_t Nearest;
  };
  const Case cases[] = {
      {ColourDepth::TrueColour, 0x123456, 0x123456}, {ColourDepth::Palette256, 0x000000, 16},
      {ColourDepth::Palette256, 0xFFFFFF, 231},      {ColourDepth::Palette256, 0x00005F, 17},
      {ColourDepth::Palette256, 0x808080, 244},      {ColourDepth::Palette16, 0xFF0000, 9},
      {ColourDepth::Palette16, 0xAA0000, 1},         {ColourDepth::Palette16, 0x808080, 8},
      {ColourDepth::Palette16, 0xFFFFFF, 15},        {ColourDepth::Palette8, 0xFF0000, 1},
      {ColourDepth::Palette8, 0xFFFFFF, 7},          {ColourDepth::Palette8, 0x000000, 0},
      {ColourDepth::Palette8, 0xFFC000, 3},
  };
  const auto nearest = [](ColourDepth depth, uint32_t colour) {
    return NearestColour(depth, static_cast<uint8_t>(colour >> 16),
                         static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour));
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nearest(c.Depth, c.Colour), c.Nearest)
        << std::hex << c.Colour << " at depth " << static_cast<int>(c.Depth);
  }
  // Never farther than an exhaustive search by the same distance finds.
  for (uint32_t colour = 0; colour < 0x1000000; colour += 0x0F0D0B) {
    const uint32_t found = nearest(ColourDepth::Palette256, colour);
    const double distance = PerceivedDistance(colour, XtermColour(static_cast<uint8_t>(found)));
    for (int i = 16; i < 256; ++i) {
      ASSERT_LE(distance, PerceivedDistance(colour, XtermColour(static_cast<uint8_t>(i))) + 1e-9);
    }
  }
}

TEST(TextPainter, CreditsAsLinesInTheTerminalsColours) {
  TextCell cells[kTextCells];
  for (TextCell& cell : cells) cell = {0x20, 0x07};
  const char banner[] = "\xC4\xCD[x]\xCD\xC4";
  for (int i = 0; banner[i] != '\0'; ++i) cells[i] = {static_cast<uint8_t>(banner[i]), 0x07};
  cells[3 * kTextColumns] = {'A', 0x1E};  // yellow on blue
  cells[3 * kTextColumns + 1] = {'B', 0x07};
  cells[4 * kTextColumns + 79] = {'Z', 0x07};  // a full line: no blanks dropped before it
  cells[5 * kTextColumns + 2] = {0x20, 0x70};  // a black-on-grey blank is text
  for (int column = 0; column < kTextColumns; ++column) {
    cells[6 * kTextColumns + column] = {'-', 0x07};  // a line as wide as the screen
  }

  TextPainter painter(ColourDepth::TrueColour);
  painter.Clear();
  std::string out;
  // The cursor on row 1: only the row above it is complete.
  painter.PaintText(cells, {1, 5}, out);
  EXPECT_EQ(out, "\x1b[0m\xE2\x94\x80\xE2\x95\x90[x]\xE2\x95\x90\xE2\x94\x80\r\n");

  out.clear();
  painter.PaintText(cells, {7, 0}, out);
  const std::string full_line = "\x1b[0m" + std::string(80, '-') + "\r\n";
  EXPECT_EQ(out,
            "\r\n"
            "\r\n"
            "\x1b[0;93;44mA\x1b[0mB\r\n"
            "\x1b[0m" +
                std::string(79, ' ') +
                "Z\r\n"
                "\x1b[0m  \x1b[0;30;47m \x1b[0m\r\n" +
                full_line);

  // Rows once sent are not sent again; after a clear they are.
  out.clear();
  painter.PaintText(cells, {7, 0}, out);
  EXPECT_EQ(out, "");
  painter.Clear();
  painter.PaintText(cells, {1, 0}, out);
  EXPECT_EQ(out.substr(0, 4), "\x1b[0m");
}

}  // namespace
}  // namespace endscreen
