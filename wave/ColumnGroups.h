// The column pass in words of sixteen pixels, as the compiler's generic vectors (no
// intrinsics), which it turns into one vector register where the processor has them. Neighbouring
// columns' shifts differ by at most one, so the columns of a word read from only a few source
// rows: one where the wave is flat, about ten where it is steepest. Each target
// word is the OR of those source rows' words, each masked to the columns that read it. Every byte
// of the target is written: one that no column's span reaches gets index 0.
//
// Included by the units that instantiate it, each for its own instruction set (the portable one,
// and on x86-64 the one for AVX2): everything here has internal linkage and reads the tables'
// entries directly, so that no function compiled for one instruction set can stand in for another's
// at link time.
#pragma once

#include <stdint.h>

#include "wave/ColumnWords.h"
#include "wave/FrameBuffer.h"
#include "wave/WaveTables.h"

namespace endscreen {

namespace {

template <int Pixels>
struct ColumnWordOf;
template <>
struct ColumnWordOf<16> {
  using Type = int8_t __attribute__((vector_size(16)));
};

template <int kWordColumns, bool Selects>
struct WideColumns {
  using ColumnWord = typename ColumnWordOf<kWordColumns>::Type;
  static_assert(kFrameColumns % kWordColumns == 0);

  static ColumnWord LoadWord(const uint8_t* pixels) {
    ColumnWord word;
    __builtin_memcpy(&word, pixels, sizeof word);
    return word;
  }

  static void StoreWord(uint8_t* pixels, ColumnWord word) {
    __builtin_memcpy(pixels, &word, sizeof word);
  }

  // The kWordColumns columns from `first` on, as the frame's column phases see them.
  struct ColumnGroup {
    int Lowest;   // smallest shift among the copied columns
    int Sources;  // source rows per target row: shifts Lowest .. Lowest + Sources - 1
    // Each column's shift less Lowest; -1 for column 0, which is never copied.
    int8_t Relative[kWordColumns];
  };

  // 0xFF in each column of the group whose shift is Lowest + k, else 0. Made once per group and
  // source row, not per pixel.
  static ColumnWord MaskOf(const ColumnGroup& group, int k) {
    if constexpr (kWordColumns >= 16) {
      // Compared as a vector: all the lanes at once.
      ColumnWord lanes;
      __builtin_memcpy(&lanes, group.Relative, sizeof lanes);
      return lanes == static_cast<int8_t>(k);
    }
    uint8_t lanes[kWordColumns];
    for (int i = 0; i < kWordColumns; ++i) lanes[i] = group.Relative[i] == k ? 0xFF : 0x00;
    return LoadWord(lanes);
  }

  // Column x uses phase `phase_of_first` + (x - first).
  static ColumnGroup GroupColumns(int first, uint8_t phase_of_first) {
    int shift[kWordColumns];
    int lowest = kFrameRows;
    int highest = -kFrameRows;
    for (int i = 0; i < kWordColumns; ++i) {
      const auto p = static_cast<uint8_t>(phase_of_first + i);
      shift[i] = ColumnTargetRow.Entries[p] - ColumnSourceRow.Entries[p];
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
  static void MergeRows(const uint8_t* from, uint8_t* to, int rows, const ColumnGroup& group) {
    const ColumnWord masks[] = {MaskOf(group, K)...};
    // Two target rows at a time: the lower one reads the same source rows as the upper one, moved
    // down by one, so the pair needs one source word more than a single row does.
    for (; rows >= 2; rows -= 2) {
      const ColumnWord upper[] = {LoadWord(from - K * kFrameColumns)...};
      const ColumnWord next = LoadWord(from + kFrameColumns);
      const ColumnWord lower[] = {(K == 0 ? next : upper[K > 0 ? K - 1 : 0])...};
      StoreWord(to, Merge<K...>(upper, masks));
      StoreWord(to + kFrameColumns, Merge<K...>(lower, masks));
      from += 2 * kFrameColumns;
      to += 2 * kFrameColumns;
    }
    if (rows != 0) {
      const ColumnWord words[] = {LoadWord(from - K * kFrameColumns)...};
      StoreWord(to, Merge<K...>(words, masks));
    }
  }

  // The columns of each source word that its mask selects, as one word; a column no mask
  // selects (column 0) is index 0. The masks are disjoint, so after the first word each mask can
  // pick its columns over the word made so far (a blend: one instruction with AVX2, and fewer
  // instructions in all), or each word can be ANDed with its mask and the results ORed (two
  // instructions a word, but the faster where a select takes three, as with plain SSE2, and
  // measured faster in the page's module, whose bitselect node turns into more than one).
  template <int... K>
  static ColumnWord Merge(const ColumnWord* words, const ColumnWord* masks) {
    if constexpr (Selects) {
      ColumnWord word = words[0] & masks[0];
      ((word = K == 0 ? word : (masks[K] ? words[K] : word)), ...);
      return word;
    } else {
      return ((words[K] & masks[K]) | ...);
    }
  }

  // MergeRows with the pack 0 .. group.Sources - 1, one instance per count.
  template <int... K>
  static void MergeRowsFrom(const uint8_t* from, uint8_t* to, int rows, const ColumnGroup& group) {
    if constexpr (sizeof...(K) < kWordColumns) {
      if (group.Sources > static_cast<int>(sizeof...(K))) {
        return MergeRowsFrom<K..., sizeof...(K)>(from, to, rows, group);
      }
    }
    MergeRows<K...>(from, to, rows, group);
  }

  // Target rows near the top and bottom, where some of the group's source rows lie outside the
  // frame: the columns that would read them get index 0.
  static void MergeClippedRows(const uint8_t* source, uint8_t* target, int x, int first, int last,
                               const ColumnGroup& group) {
    ColumnWord masks[kWordColumns]{};
    for (int k = 0; k < group.Sources; ++k) masks[k] = MaskOf(group, k);
    auto merge = [&](int y) {
      // Source row nearest - k, for k from lowest to highest, lies inside the frame.
      const int nearest = y - group.Lowest;
      const int lowest = nearest > kFrameRows - 1 ? nearest - (kFrameRows - 1) : 0;
      const int highest = nearest < group.Sources - 1 ? nearest : group.Sources - 1;
      ColumnWord word{};
      for (int k = lowest; k <= highest; ++k) {
        word |= LoadWord(source + RowStart.Entries[nearest - k] + x) & masks[k];
      }
      StoreWord(target + RowStart.Entries[y] + x, word);
    };
    for (int y = 0; y < first; ++y) merge(y);
    for (int y = last + 1; y < kFrameRows; ++y) merge(y);
  }

  static void Shift(const uint8_t* source, uint8_t* target, uint8_t phase) {
    for (int x = 0; x < kFrameColumns; x += kWordColumns) {
      const ColumnGroup group = GroupColumns(x, phase);
      phase = static_cast<uint8_t>(phase + kWordColumns);
      const int highest = group.Lowest + group.Sources - 1;
      // Target rows first .. last read only source rows inside the frame.
      const int first = highest > 0 ? highest : 0;
      const int last = group.Lowest < 0 ? kFrameRows - 1 + group.Lowest : kFrameRows - 1;
      MergeClippedRows(source, target, x, first, last, group);
      const uint8_t* from = source + RowStart.Entries[first - group.Lowest] + x;
      uint8_t* to = target + RowStart.Entries[first] + x;
      const int rows = last - first + 1;
      MergeRowsFrom<0>(from, to, rows, group);
    }
  }
};

}  // namespace
}  // namespace endscreen
