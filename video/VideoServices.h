// The program's own calls into the video BIOS: the graphics mode, blanking, and the colour
// registers. Each service fills the fields it needs in one shared register record and issues
// interrupt 10h; it reads nothing back.
#pragma once

#include <stdint.h>

#include "bios/SoftwareInterrupt.h"
#include "wave/FrameBuffer.h"

namespace endscreen {

class VideoServices {
 public:
  explicit VideoServices(SoftwareInterrupt& bios) : bios_(bios) {}

  void InitVideoServices();
  // Mode 13h: 320x200, 256 colours, every pixel index 0.
  void EnterGraphicsMode();
  // The adapter stops, or resumes, showing its frame memory.
  void BlankDisplay();
  void UnblankDisplay();
  // Colour registers first .. first + count - 1 take the table's entries; does nothing until
  // the graphics mode has been entered.
  void LoadPaletteBlock(uint16_t first, uint16_t count, const uint8_t* table);

  bool GraphicsModeActive() const { return graphics_mode_active_ != 0; }
  const Registers& VideoRegisters() const { return video_registers_; }

  Palette WorkPalette{};

 private:
  SoftwareInterrupt& bios_;
  Registers video_registers_{};
  uint8_t graphics_mode_active_ = 0;
};

}  // namespace endscreen
