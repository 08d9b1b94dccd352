// The row and column wave passes. Each row or column takes its copy from the tables at a phase
// that drops by one per row or column; the pass then leaves its phase one frame's step below
// where it found it, so the wave travels through the picture from frame to frame.
#include "wave/ColumnGroups.h"
#include "wave/ColumnRuns.h"
#include "wave/FramePipeline.h"
#include "wave/RowSpans.h"

namespace endscreen {

// Row y (1 to 199) of the target is row y of the source moved by its row shift, with index 0 where
// the move leaves a gap; row 0 is index 0. Every byte of the target is written, so no clear is
// needed before. The source may be the target itself (the closing run shifts the intermediate in
// place): each row is then taken through a row of scratch first.
void FramePipeline::ShiftRows(const FrameBuffer& source, FrameBuffer& target) {
  const uint8_t start = phases_.RowPhase;
  const uint16_t bottom = RowStart[kFrameRows - 1];
  __builtin_memset(target.Pixels, 0, kFrameColumns);
  if (&source != &target) {
    ShiftRowSpans(source.Pixels + bottom, target.Pixels + bottom, kFrameRows - 1, start,
                  RowSpanLength.Entries, RowSourceOffset.Entries, RowTargetOffset.Entries);
  } else {
    uint8_t scratch[kFrameColumns];
    auto p = start;
    for (int y = kFrameRows - 1; y >= 1; --y, --p) {
      uint8_t* row = target.Pixels + RowStart[y];
      __builtin_memcpy(scratch, row, kFrameColumns);
      ShiftRowSpans(scratch, row, 1, p, RowSpanLength.Entries, RowSourceOffset.Entries,
                    RowTargetOffset.Entries);
    }
  }
  phases_.RowPhase = static_cast<uint8_t>(start - state_.RowPhaseStep);
}

void FramePipeline::RowWavePass() { ShiftRows(*state_.SourceBuffer, *state_.TargetBuffer); }

// The column pass moves every column up or down by its own shift. Copied a pixel at a time down a
// 320-byte stride, that is 64,000 single-byte moves, several times the cost of all the rest of
// the frame. Instead the pass takes neighbouring columns together as one word of each row, and
// walks the rows: sixteen or thirty-two columns as a vector where the processor has vector
// registers (wave/ColumnGroups.h), four as a 32-bit integer where it has not (below).
namespace {

// A build for a processor without vector registers (a 386) sets ENDSCREEN_COLUMN_WORD_PIXELS to
// 4: one plain 32-bit register, as an integer, since a compiler may take a vector of four bytes
// apart into four byte operations.
#ifndef ENDSCREEN_COLUMN_WORD_PIXELS
#define ENDSCREEN_COLUMN_WORD_PIXELS 16
#endif
constexpr int kWordColumns = ENDSCREEN_COLUMN_WORD_PIXELS;
static_assert(kWordColumns == 4 || kWordColumns == 16);

// Four columns to a 32-bit word, for a processor without vector registers (a 386), where each
// instruction counts. Neighbouring columns' shifts differ by at most one, so a word's four columns
// fall into at most four runs of equal shift, each run a stretch of neighbouring columns; a run
// reads one source row. The merge of the runs down a word column is the pass's inner loop
// (wave/ColumnRuns.h); the rest, here, is the bookkeeping of one word column.
namespace narrow {

void Store32(uint8_t* pixels, uint32_t word) { __builtin_memcpy(pixels, &word, sizeof word); }

// One word column: four columns from x on, with shifts shift[0..3] (column 0 is given its
// neighbour's and cleared afterwards).
[[maybe_unused]] void ShiftWordColumn(const uint8_t* source, uint8_t* target, int x,
                                      const int* shift) {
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

}  // namespace narrow

}  // namespace

void FramePipeline::ShiftColumns(const FrameBuffer& source_frame, FrameBuffer& target_frame) {
  const uint8_t start = phases_.ColumnPhase;
  const uint8_t* source = source_frame.Pixels;
  uint8_t* target = target_frame.Pixels;
  // Column x takes phase start - (319 - x): the phase drops by one from column 319 down to 1.
  auto phase = static_cast<uint8_t>(start - (kFrameColumns - 1));
  if constexpr (kWordColumns == 4) {
    for (int x = 0; x < kFrameColumns; x += 4) {
      int shift[4];
      for (int i = 0; i < 4; ++i) {
        const auto p = static_cast<uint8_t>(phase + i);
        shift[i] = ColumnTargetRow[p] - ColumnSourceRow[p];
      }
      phase = static_cast<uint8_t>(phase + 4);
      if (x == 0) shift[0] = shift[1];
      narrow::ShiftWordColumn(source, target, x, shift);
    }
    // Column 0 is never copied: four rows to a turn (200 is a multiple of four).
    for (uint8_t* to = target; to < target + kFrameBytes; to += 4 * kFrameColumns) {
      to[0] = 0;
      to[kFrameColumns] = 0;
      to[2 * kFrameColumns] = 0;
      to[3 * kFrameColumns] = 0;
    }
  } else {
    ShiftWideColumns(source, target, phase);
  }
  phases_.ColumnPhase = static_cast<uint8_t>(start - state_.ColumnPhaseStep);
}

void FramePipeline::ColumnWavePass() { ShiftColumns(*state_.SourceBuffer, *state_.TargetBuffer); }

}  // namespace endscreen
