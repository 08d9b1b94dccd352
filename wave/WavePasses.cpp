// The row and column wave passes. Each row or column takes its copy from the tables at a phase
// that drops by one per row or column; the pass then leaves its phase one frame's step below
// where it found it, so the wave travels through the picture from frame to frame.
#include "wave/ColumnRuns.h"
#include "wave/FramePipeline.h"

namespace endscreen {

// Row y (1 to 199) of the target is row y of the source moved by its row shift, with index 0 where
// the move leaves a gap; row 0 is index 0. Every byte of the target is written, so no clear is
// needed before. The source may be the target itself (the closing run shifts the intermediate in
// place): each row is then taken through a row of scratch first.
void FramePipeline::ShiftRows(const FrameBuffer& source, FrameBuffer& target) {
  const uint8_t start = phases_.RowPhase;
  const bool in_place = &source == &target;
  uint8_t* to = target.Pixels;
  __builtin_memset(to, 0, kFrameColumns);
  uint8_t scratch[kFrameColumns];
  for (int y = 199; y >= 1; --y) {
    const uint8_t p = phases_.RowPhase;
    const uint16_t row = RowStart[y];
    const uint8_t* from = source.Pixels + row;
    if (in_place)
      from = static_cast<const uint8_t*>(__builtin_memcpy(scratch, from, kFrameColumns));
    const uint16_t length = RowSpanLength[p];
    const uint16_t gap_before = RowTargetOffset[p];
    // One of the two gaps is empty: a single fill besides the copy.
    const int gap_after = kFrameColumns - gap_before - length;
    if (gap_before != 0) __builtin_memset(to + row, 0, gap_before);
    __builtin_memcpy(to + row + gap_before, from + RowSourceOffset[p], length);
    if (gap_after != 0) __builtin_memset(to + row + gap_before + length, 0, gap_after);
    phases_.RowPhase = static_cast<uint8_t>(phases_.RowPhase - 1);
  }
  phases_.RowPhase = static_cast<uint8_t>(start - state_.RowPhaseStep);
}

void FramePipeline::RowWavePass() { ShiftRows(*state_.SourceBuffer, *state_.TargetBuffer); }

// The column pass moves every column up or down by its own shift. Copied a pixel at a time down a
// 320-byte stride, that is 64,000 single-byte moves, several times the cost of all the rest of
// the frame. Instead the pass takes sixteen neighbouring columns at once (four on a 386), as one
// word of each row, and walks the rows. Neighbouring columns' shifts differ by at most one, so the
// columns of a word read from only a few source rows: one where the wave is flat, about ten where
// it is steepest. Each target word is the OR of those source rows' words, each masked to the
// columns that read it. Every byte of the target is written: one that no column's span reaches
// gets index 0, which is what the cleared target already holds there.
namespace {

// A word is sixteen pixels, which the compiler's generic vectors (no intrinsics) turn into one
// vector register where the processor has them. A build for a processor without (a 386) sets
// ENDSCREEN_COLUMN_WORD_PIXELS to 4: one plain 32-bit register, as an integer, since a compiler
// may take a vector of four bytes apart into four byte operations.
#ifndef ENDSCREEN_COLUMN_WORD_PIXELS
#define ENDSCREEN_COLUMN_WORD_PIXELS 16
#endif
constexpr int kWordColumns = ENDSCREEN_COLUMN_WORD_PIXELS;

template <int Pixels>
struct ColumnWordOf;
template <>
struct ColumnWordOf<16> {
  using Type = int8_t __attribute__((vector_size(16)));
};
template <>
struct ColumnWordOf<4> {
  using Type = uint32_t;
};
using ColumnWord = ColumnWordOf<kWordColumns>::Type;
static_assert(kFrameColumns % kWordColumns == 0);

ColumnWord LoadWord(const uint8_t* pixels) {
  ColumnWord word;
  __builtin_memcpy(&word, pixels, sizeof word);
  return word;
}

void StoreWord(uint8_t* pixels, ColumnWord word) { __builtin_memcpy(pixels, &word, sizeof word); }

// The kWordColumns columns from `first` on, as the frame's column phases see them.
struct ColumnGroup {
  int Lowest;   // smallest shift among the copied columns
  int Sources;  // source rows per target row: shifts Lowest .. Lowest + Sources - 1
  // Each column's shift less Lowest; -1 for column 0, which is never copied.
  int8_t Relative[kWordColumns];
};

// 0xFF in each column of the group whose shift is Lowest + k, else 0. Made once per group and
// source row, not per pixel.
ColumnWord MaskOf(const ColumnGroup& group, int k) {
  if constexpr (kWordColumns == 16) {
    // Compared as a vector: all sixteen lanes at once.
    ColumnWord lanes;
    __builtin_memcpy(&lanes, group.Relative, sizeof lanes);
    return lanes == static_cast<int8_t>(k);
  }
  uint8_t lanes[kWordColumns];
  for (int i = 0; i < kWordColumns; ++i) lanes[i] = group.Relative[i] == k ? 0xFF : 0x00;
  return LoadWord(lanes);
}

// Column x uses phase `phase_of_first` + (x - first).
[[maybe_unused]] ColumnGroup GroupColumns(int first, uint8_t phase_of_first) {
  int shift[kWordColumns];
  int lowest = kFrameRows;
  int highest = -kFrameRows;
  for (int i = 0; i < kWordColumns; ++i) {
    const auto p = static_cast<uint8_t>(phase_of_first + i);
    shift[i] = ColumnTargetRow[p] - ColumnSourceRow[p];
    if (first + i == 0) continue;
    if (shift[i] < lowest) lowest = shift[i];
    if (shift[i] > highest) highest = shift[i];
  }
  ColumnGroup group{lowest, highest - lowest + 1, {}};
  for (int i = 0; i < kWordColumns; ++i) {
    group.Relative[i] = static_cast<int8_t>(first + i == 0 ? -1 : shift[i] - lowest);
  }
  return group;
}

// Target rows whose every source row lies inside the frame. The group reads source rows
// Lowest + K up from each target row, for each K in the pack; spelled out as a pack, the merge is
// straight loads, masks and ORs with the masks held in registers. `from` is the group's word in
// the source row that the lowest shift reads for the first of the `rows` target rows.
template <int... K>
void MergeRows(const uint8_t* from, uint8_t* to, int rows, const ColumnGroup& group) {
  const ColumnWord masks[] = {MaskOf(group, K)...};
  // Two target rows at a time: the lower one reads the same source rows as the upper one, moved
  // down by one, so the pair needs one source word more than a single row does.
  for (; rows >= 2; rows -= 2) {
    const ColumnWord upper[] = {LoadWord(from - K * kFrameColumns)...};
    const ColumnWord next = LoadWord(from + kFrameColumns);
    StoreWord(to, ((upper[K] & masks[K]) | ...));
    StoreWord(to + kFrameColumns, (((K == 0 ? next : upper[K > 0 ? K - 1 : 0]) & masks[K]) | ...));
    from += 2 * kFrameColumns;
    to += 2 * kFrameColumns;
  }
  if (rows != 0) StoreWord(to, ((LoadWord(from - K * kFrameColumns) & masks[K]) | ...));
}

// MergeRows with the pack 0 .. group.Sources - 1, one instance per count.
template <int... K>
void MergeRowsFrom(const uint8_t* from, uint8_t* to, int rows, const ColumnGroup& group) {
  if constexpr (sizeof...(K) < kWordColumns) {
    if (group.Sources > static_cast<int>(sizeof...(K))) {
      return MergeRowsFrom<K..., sizeof...(K)>(from, to, rows, group);
    }
  }
  MergeRows<K...>(from, to, rows, group);
}

// Target rows near the top and bottom, where some of the group's source rows lie outside the
// frame: the columns that would read them get index 0.
[[maybe_unused]] void MergeClippedRows(const uint8_t* source, uint8_t* target, int x, int first,
                                       int last, const ColumnGroup& group) {
  ColumnWord masks[kWordColumns];
  for (int k = 0; k < group.Sources; ++k) masks[k] = MaskOf(group, k);
  auto merge = [&](int y) {
    // Source row nearest - k, for k from lowest to highest, lies inside the frame.
    const int nearest = y - group.Lowest;
    const int lowest = nearest > kFrameRows - 1 ? nearest - (kFrameRows - 1) : 0;
    const int highest = nearest < group.Sources - 1 ? nearest : group.Sources - 1;
    ColumnWord word{};
    for (int k = lowest; k <= highest; ++k) {
      word |= LoadWord(source + RowStart[nearest - k] + x) & masks[k];
    }
    StoreWord(target + RowStart[y] + x, word);
  };
  for (int y = 0; y < first; ++y) merge(y);
  for (int y = last + 1; y < kFrameRows; ++y) merge(y);
}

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
  auto partial_row = [&](int y) {
    uint8_t* to = target + RowStart[y] + x;
    for (int i = 0; i < 4; ++i) {
      const int row = y - shift[i];
      to[i] = row >= 0 && row < kFrameRows ? source[RowStart[row] + x + i] : 0;
    }
  };
  const int zero_above = lowest > 0 ? lowest : 0;
  const int zero_below = highest < 0 ? kFrameRows + highest : kFrameRows;
  uint8_t* to = target + x;
  for (int y = 0; y < zero_above; ++y, to += kFrameColumns) Store32(to, 0);
  for (int y = zero_above; y < first; ++y) partial_row(y);
  for (int y = last + 1; y < zero_below; ++y) partial_row(y);
  to = target + RowStart[zero_below] + x;
  for (int y = zero_below; y < kFrameRows; ++y, to += kFrameColumns) Store32(to, 0);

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
    // Column 0 is never copied.
    for (int y = 0; y < kFrameRows; ++y) target[RowStart[y]] = 0;
  } else {
    for (int x = 0; x < kFrameColumns; x += kWordColumns) {
      const ColumnGroup group = GroupColumns(x, phase);
      phase = static_cast<uint8_t>(phase + kWordColumns);
      const int highest = group.Lowest + group.Sources - 1;
      // Target rows first .. last read only source rows inside the frame.
      const int first = highest > 0 ? highest : 0;
      const int last = group.Lowest < 0 ? kFrameRows - 1 + group.Lowest : kFrameRows - 1;
      MergeClippedRows(source, target, x, first, last, group);
      const uint8_t* from = source + RowStart[first - group.Lowest] + x;
      uint8_t* to = target + RowStart[first] + x;
      const int rows = last - first + 1;
      MergeRowsFrom<0>(from, to, rows, group);
    }
  }
  phases_.ColumnPhase = static_cast<uint8_t>(start - state_.ColumnPhaseStep);
}

void FramePipeline::ColumnWavePass() { ShiftColumns(*state_.SourceBuffer, *state_.TargetBuffer); }

}  // namespace endscreen
