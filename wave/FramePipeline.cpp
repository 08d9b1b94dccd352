#include "wave/FramePipeline.h"

namespace endscreen {

// Whole-buffer moves are the bulk of a frame; the compiler's memset and memcpy move them as wide
// as the processor allows (four bytes at a time on a 386), in ascending order.
void ClearBuffer(FrameBuffer& buffer) { __builtin_memset(buffer.Pixels, 0, kFrameBytes); }

void CopyBuffer(const FrameBuffer& source, FrameBuffer& target) {
  // In the closing run the pipeline copies SourceBuffer onto itself, which must change nothing;
  // memcpy is not defined for overlapping blocks, so that copy is skipped.
  if (&source == &target) return;
  __builtin_memcpy(target.Pixels, source.Pixels, kFrameBytes);
}

void FramePipeline::RenderFrame() {
  CopyBuffer(*state_.PictureSource, *state_.SourceBuffer);
  ClearBuffer(*state_.TargetBuffer);
  RowWavePass();
  CopyBuffer(*state_.TargetBuffer, *state_.SourceBuffer);
  ClearBuffer(*state_.TargetBuffer);
  ColumnWavePass();
  CopyBuffer(*state_.TargetBuffer, *state_.Screen);
  host_.DisplayFrameWritten();
}

}  // namespace endscreen
