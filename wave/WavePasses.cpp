// The row and column wave passes. Each row or column takes its copy from the tables at a phase
// that drops by one per row or column; the pass then leaves its phase one frame's step below
// where it found it, so the wave travels through the picture from frame to frame.
#include "wave/ColumnWords.h"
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
// walks the rows: sixteen columns as a vector where the processor has vector
// registers (wave/ColumnGroups.h), four as a 32-bit integer where it has not
// (wave/NarrowColumns.cpp); the build picks the word size for its target (wave/ColumnWords.h).
void FramePipeline::ShiftColumns(const FrameBuffer& source_frame, FrameBuffer& target_frame) {
  const uint8_t start = phases_.ColumnPhase;
  const uint8_t* source = source_frame.Pixels;
  uint8_t* target = target_frame.Pixels;
  // Column x takes phase start - (319 - x): the phase drops by one from column 319 down to 1.
  auto phase = static_cast<uint8_t>(start - (kFrameColumns - 1));
  ShiftColumnWords(source, target, phase);
  phases_.ColumnPhase = static_cast<uint8_t>(start - state_.ColumnPhaseStep);
}

void FramePipeline::ColumnWavePass() { ShiftColumns(*state_.SourceBuffer, *state_.TargetBuffer); }

}  // namespace endscreen
