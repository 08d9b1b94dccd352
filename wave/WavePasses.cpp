// The row and column wave passes. Each row or column takes its copy from the tables at a phase
// that drops by one per row or column; the pass then leaves its phase one frame's step below
// where it found it, so the wave travels through the picture from frame to frame.
#include "wave/FramePipeline.h"

namespace endscreen {

void FramePipeline::RowWavePass() {
  const uint8_t start = phases_.RowPhase;
  const uint8_t* source = state_.SourceBuffer->Pixels;
  uint8_t* target = state_.TargetBuffer->Pixels;
  // Rows 199 down to 1: row 0 is never visited and stays index 0 in the target.
  for (int y = 199; y >= 1; --y) {
    const uint8_t p = phases_.RowPhase;
    const uint16_t row = RowStart[y];
    // Source and target are distinct buffers, so this is the byte-by-byte ascending copy.
    __builtin_memcpy(target + row + RowTargetOffset[p], source + row + RowSourceOffset[p],
                     RowSpanLength[p]);
    phases_.RowPhase = static_cast<uint8_t>(phases_.RowPhase - 1);
  }
  phases_.RowPhase = static_cast<uint8_t>(start - state_.RowPhaseStep);
}

void FramePipeline::ColumnWavePass() {
  const uint8_t start = phases_.ColumnPhase;
  const uint8_t* source = state_.SourceBuffer->Pixels;
  uint8_t* target = state_.TargetBuffer->Pixels;
  // Columns 319 down to 1: column 0 is never visited and stays index 0 in the target.
  for (int x = 319; x >= 1; --x) {
    const uint8_t p = phases_.ColumnPhase;
    const uint8_t* from = source + RowStart[ColumnSourceRow[p]] + x;
    uint8_t* to = target + RowStart[ColumnTargetRow[p]] + x;
    for (uint16_t n = ColumnSpanLength[p]; n != 0; --n) {
      *to = *from;
      from += kFrameColumns;
      to += kFrameColumns;
    }
    phases_.ColumnPhase = static_cast<uint8_t>(phases_.ColumnPhase - 1);
  }
  phases_.ColumnPhase = static_cast<uint8_t>(start - state_.ColumnPhaseStep);
}

}  // namespace endscreen
