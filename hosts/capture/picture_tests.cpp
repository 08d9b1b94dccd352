// The capture's pure parts, with no run behind them: the GIF's clock, the text screen's cells
// and the frame lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "hosts/capture/Capture.h"
#include "hosts/common/Glyphs8x16.h"

namespace endscreen {
namespace {

TEST(GifClock, DelaysAreTwoCentisecondsOrMoreAndAddUpToTheRun) {
  struct Case {
    size_t shown_frames;
    int tick_cs;
  };
  for (const Case c : {Case{3, 2}, Case{10, 2}, Case{160, 2}, Case{161, 2}, Case{1000, 2},
                       Case{7001, 2}, Case{160, 3}, Case{1000, 3}, Case{500, 10}}) {
    SCOPED_TRACE(testing::Message() << c.shown_frames << " frames, tick " << c.tick_cs);
    const std::vector<GifTiming> timings = ChooseGifFrames(c.shown_frames, c.tick_cs);
    ASSERT_FALSE(timings.empty());
    EXPECT_EQ(timings.front().Shown, 0u);
    int total_cs = 0;
    for (size_t k = 0; k < timings.size(); ++k) {
      EXPECT_GE(timings[k].DelayCs, 2);
      if (k > 0) {
        EXPECT_GT(timings[k].Shown, timings[k - 1].Shown);
        // A frame lasts 1.43 cs, so a 2 cs clock never skips two frames in a row.
        if (c.tick_cs == 2) {
          EXPECT_LE(timings[k].Shown - timings[k - 1].Shown, 2u);
        }
      }
      total_cs += timings[k].DelayCs;
    }
    EXPECT_LT(timings.back().Shown, c.shown_frames);
    const double run_cs = static_cast<double>(c.shown_frames) * 100.0 / 70.0;
    EXPECT_NEAR(total_cs, run_cs, std::max(run_cs * 0.05, 0.5));
  }
}

TEST(GifClock, ARunTooShortForTwoTicksIsOneFrame) {
  // One frame lasts 1.43 cs: no browser plays a GIF delay that short, so it stays 2.
  const std::vector<GifTiming> one = ChooseGifFrames(1, 2);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].DelayCs, 2);
  EXPECT_TRUE(ChooseGifFrames(0, 2).empty());
}

TEST(TextScreen, CellsAreNinePixelsWideInTheTextColours) {
  // Given a screen with three marked cells, each cell's 9x16 pixels take the glyph's bits in
  // the foreground colour and the rest in the background, the ninth column blank except for
  // the box-drawing characters, and blink (bit 7) leaving the background dark.
  struct Case {
    int row, column;
    TextCell cell;
    uint8_t foreground, background;
  };
  const Case cases[] = {
      {0, 0, {'A', 0x1E}, 14, 1}, {3, 40, {0xC4, 0x4F}, 15, 4}, {24, 79, {'x', 0x9A}, 10, 1}};
  TextCell cells[kTextCells];
  for (const Case& c : cases) cells[c.row * kTextColumns + c.column] = c.cell;
  const IndexedImage image = TextScreenImage(cells);
  ASSERT_EQ(image.Width, 720);
  ASSERT_EQ(image.Height, 400);
  ASSERT_EQ(image.Colours.size(), 16u);
  EXPECT_EQ(image.Colours[7], (Rgb{170, 170, 170}));
  EXPECT_EQ(image.Colours[6], (Rgb{170, 85, 0}));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cell " << c.row << "," << c.column);
    const uint8_t* glyph = Glyph8x16(c.cell.Character);
    for (int line = 0; line < 16; ++line) {
      for (int x = 0; x < 9; ++x) {
        const bool on = x < 8 ? (glyph[line] & (0x80 >> x)) != 0
                              : c.cell.Character == 0xC4 && (glyph[line] & 1) != 0;
        EXPECT_EQ(image.Pixels[static_cast<size_t>(c.row * 16 + line) * 720 + c.column * 9 + x],
                  on ? c.foreground : c.background)
            << "x " << x << " line " << line;
      }
    }
  }
  // A blank light-grey-on-black cell is all black.
  EXPECT_EQ(image.Pixels[static_cast<size_t>(10 * 16 + 5) * 720 + 20 * 9 + 4], 0);

  // Eight-pixel cells are the same cells without their ninth column.
  const IndexedImage narrow = TextScreenImage(cells, 8);
  ASSERT_EQ(narrow.Width, 640);
  ASSERT_EQ(narrow.Height, 400);
  size_t mismatches = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (narrow.Pixels[static_cast<size_t>(y) * 640 + x] !=
          image.Pixels[static_cast<size_t>(y) * 720 + x / 8 * 9 + x % 8]) {
        ++mismatches;
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(FrameList, NumbersRangesAndAll) {
  struct Case {
    const char* list;
    bool valid;
    std::vector<size_t> numbers;
  };
  const Case cases[] = {
      {"all", true, {1, 2, 3, 4, 5}},
      {"5,1,3-4,4", true, {1, 3, 4, 5}},
      {"2-2", true, {2}},
      {"0", false, {}},
      {"6", false, {}},
      {"4-2", false, {}},
      {"1,,2", false, {}},
      {"1-", false, {}},
      {"", false, {}},
      {"1x", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<size_t> numbers;
    EXPECT_EQ(ParseFrameList(c.list, 5, numbers), c.valid) << c.list;
    if (c.valid) {
      EXPECT_EQ(numbers, c.numbers) << c.list;
    }
  }
}

}  // namespace
}  // namespace endscreen
