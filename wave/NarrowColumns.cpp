// The column pass in words of four pixels, for a processor without vector registers (a 386).
#include "wave/ColumnRuns.h"
#include "wave/ColumnWords.h"
#include "wave/FrameBuffer.h"
#include "wave/WaveTables.h"

namespace endscreen {
namespace {

// Each instruction counts on a 386. Neighbouring columns' shifts differ by at most one, so a word's
// four columns fall into at most four runs of equal shift, each run a stretch of neighbouring
// columns; a run reads one source row. The merge of the runs down a word column is the pass's inner
// loop (wave/ColumnRuns.h); the rest, here, is the bookkeeping of one word column.
void Store32(uint8_t* pixels, uint32_t word) { __builtin_memcpy(pixels, &word, sizeof word); }

// One word column: four columns from x on, with shifts shift[0..3] (column 0 is given its
// neighbour's and cleared afterwards).
void ShiftWordColumn(const uint8_t* source, uint8_t* target, int x, const int* shift) {
  int lowest = shift[0];
  int highest = shift[0];
  for (int i = 1; i < 4; ++i) {
    lowest = shift[i] < lowest ? shift[i] : lowest;
    highest = shift[i] > highest ? shift[i] : highest;
  }
  // Target rows first .. last read only source rows inside the frame.
  const int first = highest > 0 ? highest : 0;
  const int last = lowest < 0 ? kFrameRows - 1 + lowest : kFrameRows - 1;
  // Above and below: whole words of index 0 where all four columns read outside the frame (the
  // rows above the lowest shift, and below the highest), and a pixel at a time in the few rows
  // (fewer than four) where only some do.
  auto zero_words = [&](int y, int end) {
    uint8_t* to = target + x + y * kFrameColumns;
    for (; y + 2 <= end; y += 2, to += 2 * kFrameColumns) {
      Store32(to, 0);
      Store32(to + kFrameColumns, 0);
    }
    if (y < end) Store32(to, 0);
  };
  // Above, column i reads inside the frame from row shift[i] down; below, down to row
  // 199 + shift[i].
  auto partial_row = [&](int y, int top) {
    uint8_t* to = target + RowStart[y] + x;
    for (int i = 0; i < 4; ++i) {
      const bool inside = top != 0 ? shift[i] <= y : y - shift[i] < kFrameRows;
      to[i] = inside ? source[RowStart[y - shift[i]] + x + i] : 0;
    }
  };
  const int zero_above = lowest > 0 ? lowest : 0;
  const int zero_below = highest < 0 ? kFrameRows + highest : kFrameRows;
  zero_words(0, zero_above);
  for (int y = zero_above; y < first; ++y) partial_row(y, 1);
  for (int y = last + 1; y < zero_below; ++y) partial_row(y, 0);
  zero_words(zero_below, kFrameRows);

  const uint8_t* from[4] = {};
  int runs = 0;
  int starts = 0;  // bit i set: a run begins at column i
  for (int i = 0; i < 4; ++i) {
    if (i == 0 || shift[i] != shift[i - 1]) {
      from[runs++] = source + RowStart[first - shift[i]] + x;
      starts |= 1 << i;
    }
  }
  MergeColumnRuns(from, target + RowStart[first] + x, last - first + 1, starts);
}

}  // namespace

void ShiftColumnWords4(const uint8_t* source, uint8_t* target, uint8_t phase) {
  for (int x = 0; x < kFrameColumns; x += 4) {
    int shift[4];
    for (int i = 0; i < 4; ++i) {
      const auto p = static_cast<uint8_t>(phase + i);
      shift[i] = ColumnTargetRow[p] - ColumnSourceRow[p];
    }
    phase = static_cast<uint8_t>(phase + 4);
    if (x == 0) shift[0] = shift[1];
    ShiftWordColumn(source, target, x, shift);
  }
  // Column 0 is never copied: four rows to a turn (200 is a multiple of four).
  for (uint8_t* to = target; to < target + kFrameBytes; to += 4 * kFrameColumns) {
    to[0] = 0;
    to[kFrameColumns] = 0;
    to[2 * kFrameColumns] = 0;
    to[3 * kFrameColumns] = 0;
  }
}

}  // namespace endscreen
