// The frame pipeline in its seven steps and the two wave passes exactly as their rule states
// them, a byte at a time: rows 199 down to 1, then columns 319 down to 1, each phase one less than
// the one before. RenderFrame and the passes in WavePasses.cpp are shaped for speed (three moves
// instead of seven, whole words, columns in groups); these are what they must equal, for the tests
// that show it at every starting phase and for the benchmark that shows what the shaping gains.
// Compiled for the tests and the benchmark only, never into the program.
#pragma once

#include <stdint.h>

#include "wave/FrameBuffer.h"
#include "wave/FrameState.h"
#include "wave/WaveTables.h"

namespace endscreen {

// Rows 199 down to 1, each copying RowSpanLength[p] bytes one at a time within its row, starting at
// phase start. Returns the phase the next frame starts at: start - step.
uint8_t ReferenceRowPass(const FrameBuffer& source, FrameBuffer& target, uint8_t start,
                         uint8_t step);

// Columns 319 down to 1, each copying ColumnSpanLength[p] pixels down a 320-byte stride.
uint8_t ReferenceColumnPass(const FrameBuffer& source, FrameBuffer& target, uint8_t start,
                            uint8_t step);

// One frame in its seven steps: the picture copied into SourceBuffer, TargetBuffer cleared, the
// row pass, TargetBuffer copied back into SourceBuffer, TargetBuffer cleared, the column pass, and
// TargetBuffer copied to Screen. Both phases move on by one frame. RenderFrame must leave every
// buffer and both phases as this does.
void ReferenceRenderFrame(const FrameState& state, WavePhases& phases);

}  // namespace endscreen
