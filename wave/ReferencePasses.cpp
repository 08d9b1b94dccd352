/*
 * Shifts rows sideways, then columns vertically, with plain byte loops driven by the phase tables.
 * The passes write only the copied spans, so ReferenceRenderFrame clears the target before each.
 * The row result goes back into the source buffer, because the column pass must read rows already
 * shifted.
 */
#include "wave/ReferencePasses.h"

#include "wave/FramePipeline.h"
#include "wave/WaveTables.h"

namespace endscreen {

uint8_t ReferenceRowPass(const FrameBuffer& source, FrameBuffer& target, uint8_t start,
                         uint8_t step) {
  uint8_t phase = start;
  for (int y = 199; y >= 1; --y) {
    // With start 255, row 1 has phase 57: a shift of 49, so 271 bytes go from column 0 to column
    // 49.
    const uint8_t p = phase;
    const uint8_t* from = source.Pixels + RowStart[y] + RowSourceOffset[p];
    uint8_t* to = target.Pixels + RowStart[y] + RowTargetOffset[p];
    for (int n = 0; n < RowSpanLength[p]; ++n) to[n] = from[n];
    phase = static_cast<uint8_t>(phase - 1);
  }
  return static_cast<uint8_t>(start - step);
}

uint8_t ReferenceColumnPass(const FrameBuffer& source, FrameBuffer& target, uint8_t start,
                            uint8_t step) {
  uint8_t phase = start;
  for (int x = 319; x >= 1; --x) {
    const uint8_t p = phase;
    const uint8_t* from = source.Pixels + RowStart[ColumnSourceRow[p]] + x;
    uint8_t* to = target.Pixels + RowStart[ColumnTargetRow[p]] + x;
    for (int n = 0; n < ColumnSpanLength[p]; ++n) {
      *to = *from;
      from += kFrameColumns;
      to += kFrameColumns;
    }
    // The 319 columns outrun the 256 phases: from start 255, phase 0 falls at column 64 and column
    // 63 wraps to 255.
    phase = static_cast<uint8_t>(phase - 1);
  }
  return static_cast<uint8_t>(start - step);
}

void ReferenceRenderFrame(const FrameState& state, WavePhases& phases) {
  CopyBuffer(*state.PictureSource, *state.SourceBuffer);
  ClearBuffer(*state.TargetBuffer);
  phases.RowPhase = ReferenceRowPass(*state.SourceBuffer, *state.TargetBuffer, phases.RowPhase,
                                     state.RowPhaseStep);
  CopyBuffer(*state.TargetBuffer, *state.SourceBuffer);
  ClearBuffer(*state.TargetBuffer);
  phases.ColumnPhase = ReferenceColumnPass(*state.SourceBuffer, *state.TargetBuffer,
                                           phases.ColumnPhase, state.ColumnPhaseStep);
  CopyBuffer(*state.TargetBuffer, *state.Screen);
}

}  // namespace endscreen
