// The frame state: which buffers the pipeline and the passes use, and how fast the waves travel.
// Set by the driver and the picture resource before the first frame; only read while drawing.
#pragma once

#include <stdint.h>

#include "wave/FrameBuffer.h"

namespace endscreen {

struct FrameState {
  FrameBuffer* PictureSource = nullptr;  // the frame each frame starts from
  FrameBuffer* TargetBuffer = nullptr;   // written by both passes; the finished frame
  FrameBuffer* SourceBuffer = nullptr;   // read by both passes; the row-shifted intermediate
  FrameBuffer* Screen = nullptr;         // the display frame, written whole once per frame
  uint8_t RowPhaseStep = 0;              // how far RowPhase moves back per frame
  uint8_t ColumnPhaseStep = 0;           // how far ColumnPhase moves back per frame
};

}  // namespace endscreen
