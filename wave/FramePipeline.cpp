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

// The frame as three moves instead of seven. The reference (wave/ReferencePasses.h) copies the
// picture into SourceBuffer, clears TargetBuffer, shifts the rows into it, copies it back into
// SourceBuffer, clears TargetBuffer again, shifts the columns into it and copies it to the
// screen. Here the rows go straight from the picture into SourceBuffer and the columns straight
// from there into TargetBuffer, each pass writing every byte of its target (the zeros where a
// clear would have left them), and only the copy to the screen is left. What each buffer holds
// afterwards is the same: SourceBuffer the row-shifted intermediate, which the closing run starts
// the next frame from, TargetBuffer and the screen the finished frame.
void FramePipeline::RenderFrame() {
  ShiftRows(*state_.PictureSource, *state_.SourceBuffer);
  ShiftColumns(*state_.SourceBuffer, *state_.TargetBuffer);
  CopyBuffer(*state_.TargetBuffer, *state_.Screen);
  host_.DisplayFrameWritten();
}

}  // namespace endscreen
