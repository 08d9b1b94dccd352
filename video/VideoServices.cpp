/*
 * Turns each display request into register values and an interrupt 10h call. The record is shared
 * and not cleared between calls, so fields a service doesn't set keep their earlier values.
 * EnterGraphicsMode must come before palette loads, since it sets the flag they test.
 */
#include "video/VideoServices.h"

namespace endscreen {

void VideoServices::InitVideoServices() { graphics_mode_active_ = 0; }

void VideoServices::EnterGraphicsMode() {
  // Set first: the flag says the mode was asked for, whatever the adapter made of it.
  graphics_mode_active_ = 1;
  video_registers_.AX = 0x0013;
  bios_.Call(0x10, video_registers_);
}

void VideoServices::BlankDisplay() {
  video_registers_.AX = 0x1201;
  video_registers_.SetBL(0x36);
  bios_.Call(0x10, video_registers_);
}

void VideoServices::UnblankDisplay() {
  video_registers_.AX = 0x1200;
  video_registers_.SetBL(0x36);
  bios_.Call(0x10, video_registers_);
}

void VideoServices::LoadPaletteBlock(uint16_t first, uint16_t count, const uint8_t* table) {
  // Returning here leaves the register record as the previous call left it.
  if (graphics_mode_active_ == 0) return;
  const FarAddress address = bios_.FarAddressOf(table);
  video_registers_.AX = 0x1012;
  video_registers_.BX = first;
  video_registers_.CX = count;
  video_registers_.DX = address.Offset;
  video_registers_.ES = address.Segment;
  bios_.Call(0x10, video_registers_);
}

}  // namespace endscreen
