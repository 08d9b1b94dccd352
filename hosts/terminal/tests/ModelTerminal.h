// A small model of a terminal, for the painter's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace endscreen {

// Just enough of a terminal for what the painter sends: CUP, CUF, SGR colours, synchronized
// output, and the four characters a cell is drawn with: a blank (both halves in the background
// colour), ▀ (top in the foreground), ▄ (bottom in the foreground) and █ (both in the foreground,
// which the painter never sends over another background).
class ModelTerminal {
 public:
  struct Cell {
    int Top = -1;
    int Bottom = -1;
  };

  ModelTerminal(int columns, int rows, bool eight_colours = false)
      : columns_(columns), rows_(rows), cells_(columns * rows), eight_colours_(eight_colours) {}

  void Apply(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      if (bytes[i] == '\x1b') {
        ASSERT_EQ(bytes[i + 1], '[');
        size_t end = i + 2;
        while (!(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        Control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
      } else if (bytes.compare(i, 3, "\xE2\x96\x80") == 0) {
        Put(foreground_, background_);
        i += 3;
      } else if (bytes.compare(i, 3, "\xE2\x96\x84") == 0) {
        Put(background_, foreground_);
        i += 3;
      } else if (bytes.compare(i, 3, "\xE2\x96\x88") == 0) {
        // Over another background, that background shows at the glyph's edges in some fonts.
        if (background_ != foreground_) ++seams_;
        Put(foreground_, foreground_);
        i += 3;
      } else {
        ASSERT_EQ(bytes[i], ' ') << "unexpected byte at " << i;
        Put(background_, background_);
        i += 1;
      }
    }
  }

  const Cell& At(int column, int row) const { return cells_[row * columns_ + column]; }
  int RedundantColours() const { return redundant_colours_; }
  int Seams() const { return seams_; }
  int CellsWritten() const { return cells_written_; }
  int SyncDepth() const { return sync_depth_; }

 private:
  std::vector<int> Numbers(const std::string& parameters) {
    std::vector<int> numbers{0};
    for (char c : parameters) {
      if (c == ';') {
        numbers.push_back(0);
      } else {
        numbers.back() = numbers.back() * 10 + (c - '0');
      }
    }
    return numbers;
  }

  void Control(const std::string& parameters, char final_byte) {
    if (parameters == "?2026") {
      sync_depth_ += final_byte == 'h' ? 1 : -1;
      return;
    }
    const std::vector<int> n = Numbers(parameters);
    if (final_byte == 'H') {
      row_ = n[0] - 1;
      column_ = n.size() > 1 ? n[1] - 1 : 0;
    } else if (final_byte == 'C') {
      column_ += n[0] == 0 ? 1 : n[0];
    } else if (final_byte == 'm') {
      for (size_t k = 0; k < n.size();) {
        // The eight colours and their bright forms: 30-37, 40-47, 90-97, 100-107.
        const int code = n[k];
        const bool basic = (code >= 30 && code <= 37) || (code >= 40 && code <= 47);
        const bool bright = (code >= 90 && code <= 97) || (code >= 100 && code <= 107);
        if (basic || bright) {
          ASSERT_FALSE(bright && eight_colours_) << "a bright colour code for eight colours";
          const bool foreground = code < 40 || (code >= 90 && code < 100);
          const int colour = code % 10 + (bright ? 8 : 0);
          int& now = foreground ? foreground_ : background_;
          if (now == colour) ++redundant_colours_;
          now = colour;
          ++k;
          continue;
        }
        ASSERT_FALSE(eight_colours_ && n[k + 1] != 0) << "an extended colour for eight colours";
        const bool foreground = n[k] == 38;
        ASSERT_TRUE(n[k] == 38 || n[k] == 48) << parameters;
        int colour;
        if (n[k + 1] == 2) {
          colour = n[k + 2] << 16 | n[k + 3] << 8 | n[k + 4];
          k += 5;
        } else {
          colour = n[k + 2];
          k += 3;
        }
        int& now = foreground ? foreground_ : background_;
        if (now == colour) ++redundant_colours_;
        now = colour;
      }
    } else {
      FAIL() << "unexpected control " << parameters << final_byte;
    }
  }

  void Put(int top, int bottom) {
    ASSERT_GE(row_, 0);
    ASSERT_LT(row_, rows_);
    ASSERT_LT(column_, columns_);
    ASSERT_NE(top, -1) << "a colour drawn before it was set";
    ASSERT_NE(bottom, -1) << "a colour drawn before it was set";
    cells_[row_ * columns_ + column_] = {top, bottom};
    ++cells_written_;
    ++column_;
  }

  int columns_;
  int rows_;
  std::vector<Cell> cells_;
  int row_ = 0;
  int column_ = 0;
  int foreground_ = -1;
  int background_ = -1;
  int redundant_colours_ = 0;
  int seams_ = 0;
  int cells_written_ = 0;
  int sync_depth_ = 0;
  bool eight_colours_;
};

}  // namespace endscreen
