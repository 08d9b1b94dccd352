// The end screen's host on a real PC under DOS: the BIOS and DOS through their interrupts, the
// frame memory at A000h and the text screen at B800h as plain memory.
#pragma once

#include <stdint.h>

#include "bios/SoftwareInterrupt.h"
#include "host/Host.h"

namespace endscreen {

// The real BIOS: every call is the interrupt itself.
class DosBios final : public SoftwareInterrupt {
 public:
  void Call(uint8_t vector, Registers& registers) override;
  FarAddress FarAddressOf(const void* data) override;
};

// A pointer to a linear address below 1 MiB, and the linear address of a pointer.
void* PointerToLinear(uint32_t linear);
uint32_t LinearAddressOf(const void* data);

class DosHost final : public Host {
 public:
  DosHost();

  void SetVideoMode(VideoMode mode) override;
  void SetDisplayShown(bool shown) override;
  void SetColours(uint16_t first, uint16_t count, const uint8_t* red_green_blue) override;
  FrameBuffer& DisplayFrame() override { return *frame_; }
  void DisplayFrameWritten() override {}  // no pacing: frames come as fast as they are drawn
  TextCell* TextCells() override { return text_; }
  TextPosition TextCursor() override;
  void SetTextCursor(TextPosition position) override;
  void TextWritten() override {}  // the BIOS shows the screen as it is written
  bool KeystrokeWaiting() override;
  KeystrokeWord TakeKeystroke() override;
  void HookBreak(Hook hook) override;
  void HookInterrupt(Hook hook) override;
  void* AllocateMemory(uint32_t bytes) override;
  void WriteStandardOutput(const char* text, uint32_t length) override;
  [[noreturn]] void EndProcess(uint8_t status) override;

 private:
  // An interrupt vector taken over from DOS, and what it held before.
  struct Vector {
    uint8_t Number;
    FarAddress Previous{};
    bool Taken = false;
  };
  void Take(Vector& vector, void (*entry)());
  void Give(Vector& vector);
  Registers Call(uint8_t vector, Registers registers);

  FrameBuffer* frame_;
  TextCell* text_;
  Vector break_vector_{0x1B};
  Vector ctrl_c_vector_{0x23};
};

}  // namespace endscreen
