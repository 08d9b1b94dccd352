// A stand-in for the parts of the PC BIOS the program calls, over the host boundary: interrupt 10h
// (video) and interrupt 16h (keyboard). A real-mode build issues the real interrupts instead.
#pragma once

#include "bios/SoftwareInterrupt.h"
#include "host/Host.h"

namespace endscreen {

class PcBios final : public SoftwareInterrupt {
 public:
  explicit PcBios(Host& host) : host_(host) {}

  void Call(uint8_t vector, Registers& registers) override;
  FarAddress FarAddressOf(const void* data) override;

 private:
  void Video(Registers& r);
  void Keyboard(Registers& r);
  void Teletype(uint8_t character, uint8_t colour);
  void DrawGlyph(TextPosition at, uint8_t character, uint8_t colour);
  void ScrollGraphicsUp();
  const void* NearPointer(FarAddress address) const;

  Host& host_;
  VideoMode mode_ = VideoMode::Text80x25;  // DOS starts in colour text

  // A flat host has no segments: each segment number stands for a 64 KiB window that begins at a
  // table the program has handed over.
  static constexpr int kSegments = 8;
  const uint8_t* segment_base_[kSegments] = {};
  int segments_used_ = 0;
  int oldest_segment_ = 0;  // the window to begin at the next table once all are taken
};

}  // namespace endscreen
