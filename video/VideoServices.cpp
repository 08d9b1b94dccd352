#include "video/VideoServices.h"

namespace endscreen {

void VideoServices::InitVideoServices() { GraphicsModeActive_ = 0; }

void VideoServices::EnterGraphicsMode() {
  // Set first: the flag says the mode was asked for, whatever the adapter made of it.
  GraphicsModeActive_ = 1;
  VideoRegisters_.AX = 0x0013;
  bios_.Call(0x10, VideoRegisters_);
}

void VideoServices::BlankDisplay() {
  VideoRegisters_.AX = 0x1201;
  VideoRegisters_.SetBL(0x36);
  bios_.Call(0x10, VideoRegisters_);
}

void VideoServices::UnblankDisplay() {
  VideoRegisters_.AX = 0x1200;
  VideoRegisters_.SetBL(0x36);
  bios_.Call(0x10, VideoRegisters_);
}

void VideoServices::LoadPaletteBlock(uint16_t first, uint16_t count, const uint8_t* table) {
  if (GraphicsModeActive_ == 0) return;
  const FarAddress address = bios_.FarAddressOf(table);
  VideoRegisters_.AX = 0x1012;
  VideoRegisters_.BX = first;
  VideoRegisters_.CX = count;
  VideoRegisters_.DX = address.Offset;
  VideoRegisters_.ES = address.Segment;
  bios_.Call(0x10, VideoRegisters_);
}

}  // namespace endscreen
