// The frame pipeline: one frame of the wobbling picture, from PictureSource to the display.
#pragma once

#include "host/Host.h"
#include "wave/FrameBuffer.h"
#include "wave/FrameState.h"
#include "wave/WaveTables.h"

namespace endscreen {

// Sets every byte of the buffer to index 0.
void ClearBuffer(FrameBuffer& buffer);
// Copies all 64,000 bytes from source to target; the same block as both leaves it as it was.
void CopyBuffer(const FrameBuffer& source, FrameBuffer& target);

class FramePipeline {
 public:
  FramePipeline(FrameState& state, WavePhases& phases, Host& host)
      : state_(state), phases_(phases), host_(host) {}

  // Draws one frame into Screen and moves both wave phases on by one frame.
  void RenderFrame();

  // Each reads SourceBuffer and writes TargetBuffer: the spans it copies, and index 0 in every
  // byte no span reaches, which is what a target cleared beforehand would hold there.
  void RowWavePass();
  void ColumnWavePass();

 private:
  // The passes between any two buffers; the row pass may also shift a buffer in place.
  void ShiftRows(const FrameBuffer& source, FrameBuffer& target);
  void ShiftColumns(const FrameBuffer& source, FrameBuffer& target);

  FrameState& state_;
  WavePhases& phases_;
  Host& host_;
};

}  // namespace endscreen
