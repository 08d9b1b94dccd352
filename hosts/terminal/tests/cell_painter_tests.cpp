// The painters against a small model of a terminal: what the bytes leave on the screen must be the
// fitted frame, and the bytes must carry no cell or colour code that changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/common/VgaColours.h"
#include "hosts/terminal/CellPainter.h"
#include "hosts/terminal/tests/ModelTerminal.h"

namespace endscreen {
namespace {

TEST(FitPicture, LargestFourToThreePictureCentred) {
  struct Case {
    int Columns, Rows, Left, Top, Width, Height;
  };
  for (const Case& c : std::vector<Case>{
           {80, 24, 8, 0, 64, 24},  // rows limit: 24 rows hold 48 pixel rows
           {160, 50, 13, 0, 133, 50},
           {80, 50, 0, 10, 80, 30},  // columns limit: letterboxed
           {320, 100, 26, 0, 267, 100},
           {1, 1, 0, 0, 0, 0},  // too small to show anything, and no crash
       }) {
    const CellLayout layout = FitPicture(c.Columns, c.Rows);
    EXPECT_EQ(layout.Left, c.Left) << c.Columns << "x" << c.Rows;
    EXPECT_EQ(layout.Top, c.Top) << c.Columns << "x" << c.Rows;
    EXPECT_EQ(layout.Width, c.Width) << c.Columns << "x" << c.Rows;
    EXPECT_EQ(layout.Height, c.Height) << c.Columns << "x" << c.Rows;
  }
}

class CellPainterTest : public testing::TestWithParam<ColourDepth> {
 protected:
  static constexpr int kColumns = 50;
  static constexpr int kRows = 20;

  CellPainterTest()
      : painter_(GetParam()), terminal_(kColumns, kRows, GetParam() == ColourDepth::Palette8) {
    for (int i = 0; i < kPaletteEntries; ++i) {
      colours_.Bytes[3 * i] = static_cast<uint8_t>(i & 63);
      colours_.Bytes[3 * i + 1] = static_cast<uint8_t>(i >> 2 & 63);
      colours_.Bytes[3 * i + 2] = static_cast<uint8_t>((255 - i) & 63);
    }
    painter_.SetColours(colours_);
    painter_.Fit(kColumns, kRows);
    for (int y = 0; y < kFrameRows; ++y) {
      for (int x = 0; x < kFrameColumns; ++x) {
        frame_.Pixels[y * kFrameColumns + x] = static_cast<uint8_t>((x / 7 + y / 5) % 200 + 1);
      }
    }
  }

  int ColourOf(uint8_t index) const {
    const uint8_t r = DacTo8Bit(colours_.Bytes[3 * index]);
    const uint8_t g = DacTo8Bit(colours_.Bytes[3 * index + 1]);
    const uint8_t b = DacTo8Bit(colours_.Bytes[3 * index + 2]);
    return static_cast<int>(NearestColour(GetParam(), r, g, b));
  }

  // Every cell of the model shows what the frame's nearest pixels say, black around the picture.
  void ExpectScreenShows(const FrameBuffer& frame, bool shown) {
    const CellLayout& layout = painter_.Layout();
    const int black = static_cast<int>(NearestColour(GetParam(), 0, 0, 0));
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        int top = black;
        int bottom = black;
        const int x = column - layout.Left;
        const int y = row - layout.Top;
        if (shown && x >= 0 && x < layout.Width && y >= 0 && y < layout.Height) {
          const int source_x = (2 * x + 1) * kFrameColumns / (2 * layout.Width);
          const int top_y = (4 * y + 1) * kFrameRows / (4 * layout.Height);
          const int bottom_y = (4 * y + 3) * kFrameRows / (4 * layout.Height);
          top = ColourOf(frame.Pixels[top_y * kFrameColumns + source_x]);
          bottom = ColourOf(frame.Pixels[bottom_y * kFrameColumns + source_x]);
        }
        const ModelTerminal::Cell& cell = terminal_.At(column, row);
        ASSERT_EQ(cell.Top, top) << "cell " << column << "," << row;
        ASSERT_EQ(cell.Bottom, bottom) << "cell " << column << "," << row;
      }
    }
  }

  Palette colours_{};
  FrameBuffer frame_{};
  CellPainter painter_;
  ModelTerminal terminal_;
};

TEST_P(CellPainterTest, FirstFramePaintsEveryCellInOneSynchronizedUpdate) {
  std::string out;
  painter_.PaintFrame(frame_.Pixels, true, out);
  ASSERT_EQ(out.rfind("\x1b[?2026h", 0), 0u);
  ASSERT_EQ(out.substr(out.size() - 8), "\x1b[?2026l");
  terminal_.Apply(out);
  EXPECT_EQ(terminal_.CellsWritten(), kColumns * kRows);
  EXPECT_EQ(terminal_.RedundantColours(), 0);
  EXPECT_EQ(terminal_.SyncDepth(), 0);
  ExpectScreenShows(frame_, true);
}

TEST_P(CellPainterTest, LaterFramesSendOnlyTheChangedCells) {
  std::string out;
  painter_.PaintFrame(frame_.Pixels, true, out);
  terminal_.Apply(out);

  out.clear();
  painter_.PaintFrame(frame_.Pixels, true, out);
  EXPECT_TRUE(out.empty()) << "an unchanged frame sends nothing";

  // Change a block of pixels in the middle, and a single pixel in a column the sampling reads.
  FrameBuffer next = frame_;
  for (int y = 90; y < 110; ++y) std::memset(next.Pixels + y * kFrameColumns + 150, 7, 20);
  const CellLayout& layout = painter_.Layout();
  const int sampled_x = (2 * 3 + 1) * kFrameColumns / (2 * layout.Width);
  const int sampled_y = (4 * 2 + 1) * kFrameRows / (4 * layout.Height);
  next.Pixels[sampled_y * kFrameColumns + sampled_x] = 250;
  const int before = terminal_.CellsWritten();
  out.clear();
  painter_.PaintFrame(next.Pixels, true, out);
  terminal_.Apply(out);
  const int written = terminal_.CellsWritten() - before;
  EXPECT_GT(written, 1);
  EXPECT_LT(written, 20);
  EXPECT_EQ(terminal_.RedundantColours(), 0);
  ExpectScreenShows(next, true);
}

TEST_P(CellPainterTest, PaletteChangeAndBlankingRepaintTheAffectedCells) {
  std::string out;
  painter_.PaintFrame(frame_.Pixels, true, out);
  terminal_.Apply(out);

  out.clear();
  painter_.PaintFrame(frame_.Pixels, false, out);
  terminal_.Apply(out);
  ExpectScreenShows(frame_, false);

  colours_.Bytes[3 * 5] = 63;
  colours_.Bytes[3 * 5 + 1] = 0;
  painter_.SetColours(colours_);
  out.clear();
  painter_.PaintFrame(frame_.Pixels, true, out);
  terminal_.Apply(out);
  EXPECT_EQ(terminal_.RedundantColours(), 0);
  ExpectScreenShows(frame_, true);
}

TEST_P(CellPainterTest, RefitPaintsTheWholeNewLayout) {
  std::string out;
  painter_.PaintFrame(frame_.Pixels, true, out);
  painter_.Fit(30, 12);
  ModelTerminal smaller(30, 12);
  out.clear();
  painter_.PaintFrame(frame_.Pixels, true, out);
  smaller.Apply(out);
  EXPECT_EQ(smaller.CellsWritten(), 30 * 12);
}

TEST_P(CellPainterTest, RowsShiftedFrameAfterFrameStayExact) {
  // As the wave moves it: every pixel row shifted sideways by its own amount, changing each frame.
  std::string out;
  FrameBuffer moved{};
  for (int frame = 0; frame < 12; ++frame) {
    for (int y = 0; y < kFrameRows; ++y) {
      const int shift = (y * 7 + frame * 13) % 23 - 11;
      for (int x = 0; x < kFrameColumns; ++x) {
        const int from = std::clamp(x + shift, 0, kFrameColumns - 1);
        moved.Pixels[y * kFrameColumns + x] = frame_.Pixels[y * kFrameColumns + from];
      }
    }
    if (frame % 4 == 3) std::memset(moved.Pixels + 60 * kFrameColumns, 3, 30 * kFrameColumns);
    out.clear();
    painter_.PaintFrame(moved.Pixels, true, out);
    terminal_.Apply(out);
    EXPECT_EQ(terminal_.RedundantColours(), 0) << "frame " << frame;
    EXPECT_EQ(terminal_.Seams(), 0) << "frame " << frame;
    ExpectScreenShows(moved, true);
  }
}

TEST_P(CellPainterTest, ABudgetPaintsRowsInTurnAndTheNewestFrameWins) {
  // The first frame in updates of about 600 bytes: each takes rows in turn until its budget is
  // spent (at most one row over it); a frame that comes meanwhile is what the rest catch up with.
  constexpr size_t kBudget = 600;
  FrameBuffer newer = frame_;
  std::memset(newer.Pixels + 100 * kFrameColumns, 7, 20 * kFrameColumns);
  std::string out;
  int updates = 0;
  for (; updates < 4 * kRows; ++updates) {
    out.clear();
    painter_.PaintFrame(updates < 2 ? frame_.Pixels : newer.Pixels, true, out, kBudget);
    if (out.empty()) break;
    terminal_.Apply(out);
    EXPECT_LE(out.size(), kBudget + 16 + static_cast<size_t>(kColumns) * 25) << updates;
    EXPECT_EQ(terminal_.SyncDepth(), 0);
  }
  EXPECT_GT(updates, 2);
  ExpectScreenShows(newer, true);
}

INSTANTIATE_TEST_SUITE_P(Depths, CellPainterTest,
                         testing::Values(ColourDepth::TrueColour, ColourDepth::Palette256,
                                         ColourDepth::Palette16, ColourDepth::Palette8));

// Which character each cell takes, and whether unchanged cells are stepped over or sent again,
// decide the bytes. Each case changes cells of one row from black (a blank background in force);
// its encoding is one of the shortest, and the painter must send no more bytes than it has.
TEST(CellPainterChoices, ShortestWayToDrawARow) {
  constexpr int kColumns = 50;
  constexpr int kRows = 20;
  constexpr int kRow = 9;
  constexpr char R[] = "255;0;0";
  constexpr char G[] = "0;255;0";
  constexpr char B[] = "0;0;255";
  struct Case {
    const char* Name;
    std::vector<std::pair<int, int>>
        Before;  // cells (top, bottom colour) from column 10 on; -1 keeps black
    std::vector<std::pair<int, int>> After;  // the same, -2 leaves the cell as it was
    std::string Shortest;                    // after the cursor is put on the first changed cell
  };
  const auto fg = [](const char* c) { return std::string("\x1b[38;2;") + c + "m"; };
  const auto bg = [](const char* c) { return std::string("\x1b[48;2;") + c + "m"; };
  const auto both = [](const char* f, const char* b) {
    return std::string("\x1b[38;2;") + f + ";48;2;" + b + "m";
  };
  const std::string upper = "\xE2\x96\x80", lower = "\xE2\x96\x84";
  const std::vector<Case> cases{
      {"one colour is a blank in the background", {}, {{1, 1}}, bg(R) + " "},
      {"one colour is never a full block over another background",
       {},
       {{1, 2}, {1, 1}, {1, 2}},
       both(R, G) + upper + bg(R) + " " + bg(G) + upper},
      {"the half block turns over to keep a colour in force",
       {},
       {{1, 2}, {2, 3}},
       both(R, G) + upper + fg(B) + lower},
      {"a colour left free by a one-coloured cell is set for the next cell",
       {},
       {{1, 1}, {2, 1}},
       both(G, R) + " " + upper},
      {"an unchanged cell costing less than a cursor movement is sent again",
       {{-1, -1}, {2, 2}},
       {{1, 2}, {-2, -2}, {1, 2}},
       both(R, G) + upper + " " + upper},
      {"a run of unchanged cells is stepped over",
       {},
       {{1, 1}, {-2, -2}, {-2, -2}, {-2, -2}, {-2, -2}, {1, 1}},
       bg(R) + " \x1b[4C "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Palette colours{};
    colours.Bytes[3 * 1] = 63;      // red
    colours.Bytes[3 * 2 + 1] = 63;  // green
    colours.Bytes[3 * 3 + 2] = 63;  // blue
    const int rgb[4] = {0, 0xFF0000, 0x00FF00, 0x0000FF};
    CellPainter painter(ColourDepth::TrueColour);
    painter.SetColours(colours);
    painter.Fit(kColumns, kRows);
    const CellLayout& layout = painter.Layout();
    FrameBuffer frame{};
    std::vector<std::pair<int, int>> expected(kColumns, {0, 0});
    const auto set = [&](int column, std::pair<int, int> cell) {
      const int x = (2 * column + 1) * kFrameColumns / (2 * layout.Width);
      const int top_y = (4 * kRow + 1) * kFrameRows / (4 * layout.Height);
      const int bottom_y = (4 * kRow + 3) * kFrameRows / (4 * layout.Height);
      frame.Pixels[top_y * kFrameColumns + x] = static_cast<uint8_t>(cell.first);
      frame.Pixels[bottom_y * kFrameColumns + x] = static_cast<uint8_t>(cell.second);
      expected[column] = {rgb[cell.first], rgb[cell.second]};
    };
    for (size_t i = 0; i < c.Before.size(); ++i) {
      if (c.Before[i].first >= 0) set(10 + static_cast<int>(i), c.Before[i]);
    }
    ModelTerminal terminal(kColumns, kRows);
    std::string out;
    painter.PaintFrame(frame.Pixels, true, out);
    terminal.Apply(out);
    for (size_t i = 0; i < c.After.size(); ++i) {
      if (c.After[i].first >= 0) set(10 + static_cast<int>(i), c.After[i]);
    }
    out.clear();
    painter.PaintFrame(frame.Pixels, true, out);
    terminal.Apply(out);
    const std::string wrapped = "\x1b[?2026h\x1b[10;11H" + c.Shortest + "\x1b[?2026l";
    EXPECT_LE(out.size(), wrapped.size()) << testing::PrintToString(out);
    EXPECT_EQ(terminal.RedundantColours(), 0);
    EXPECT_EQ(terminal.Seams(), 0);
    for (int column = 0; column < kColumns; ++column) {
      ASSERT_EQ(terminal.At(column, kRow).Top, expected[column].first) << "column " << column;
      ASSERT_EQ(terminal.At(column, kRow).Bottom, expected[column].second) << "column " << column;
    }
  }
}

}  // namespace
}  // namespace endscreen
