/*
 * Builds each target row from a copied span and zero fill, so the target needs no clearing first.
 */
#include "wave/RowSpans.h"

#include "wave/FrameBuffer.h"

extern "C" void ShiftRowSpans(const uint8_t* from, uint8_t* to, int rows, unsigned phase,
                              const uint16_t* span_length, const uint16_t* source_offset,
                              const uint16_t* target_offset) {
  using endscreen::kFrameColumns;
  for (; rows > 0; --rows, from -= kFrameColumns, to -= kFrameColumns) {
    // The cast keeps the low eight bits, so 255 follows phase 0.
    const uint8_t p = static_cast<uint8_t>(phase--);
    const int gap_before = target_offset[p];
    const int length = span_length[p];
    // A shift of -49 gives offset 0 and length 271, leaving 49 here.
    const int gap_after = kFrameColumns - gap_before - length;
    // One of the two gaps is empty: a single fill besides the copy.
    if (gap_before != 0) __builtin_memset(to, 0, gap_before);
    __builtin_memcpy(to + gap_before, from + source_offset[p], length);
    if (gap_after != 0) __builtin_memset(to + gap_before + length, 0, gap_after);
  }
}
