/*
 * Carries out the host's operations by filling a register record, issuing interrupt 10h, 16h or
 * 21h and reading back the registers. C++ pointers are offsets from dos_image_segment, so
 * addresses are translated both ways: to reach video memory and DOS blocks, and to hand buffers
 * over as segment and offset. A taken interrupt vector keeps its previous address until Give puts
 * it back, which EndProcess does for both.
 */
#include "hosts/dos/DosHost.h"

#include "hosts/dos/DosMachine.h"

namespace endscreen {

namespace {
constexpr uint8_t kVideo = 0x10;
constexpr uint8_t kKeyboard = 0x16;
constexpr uint8_t kDos = 0x21;
constexpr uint16_t kCarryFlag = 0x0001;
constexpr uint32_t kFrameMemory = 0xA0000;
constexpr uint32_t kTextMemory = 0xB8000;

uint32_t ImageBase() { return static_cast<uint32_t>(dos_image_segment) << 4; }
}  // namespace

void* PointerToLinear(uint32_t linear) {
  // Pointers are offsets from the image's base; unreal mode's limits let them reach all memory.
  return reinterpret_cast<void*>(linear - ImageBase());
}

// The inverse of PointerToLinear: with the image at segment 1000h, linear B8000h is pointer
// A8000h, and adding 10000h leads back.
uint32_t LinearAddressOf(const void* data) {
  return ImageBase() + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
}

void DosBios::Call(uint8_t vector, Registers& registers) { dos_interrupt(vector, &registers); }

// Puts as much as possible into the segment: linear 12345h becomes 1234:0005. The offset is at
// most 15, so nearly 64 KiB can follow before it wraps.
FarAddress DosBios::FarAddressOf(const void* data) {
  const uint32_t linear = LinearAddressOf(data);
  return {static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 0xF)};
}

DosHost::DosHost()
    : frame_(static_cast<FrameBuffer*>(PointerToLinear(kFrameMemory))),
      text_(static_cast<TextCell*>(PointerToLinear(kTextMemory))) {}

// The record is passed by value, so a caller that needs results must use the returned copy.
Registers DosHost::Call(uint8_t vector, Registers registers) {
  dos_interrupt(vector, &registers);
  return registers;
}

void DosHost::SetVideoMode(VideoMode mode) {
  Registers r;
  r.AX = static_cast<uint8_t>(mode);
  Call(kVideo, r);
}

void DosHost::SetDisplayShown(bool shown) {
  Registers r;
  r.AX = shown ? 0x1200 : 0x1201;
  r.BX = 0x36;
  Call(kVideo, r);
}

void DosHost::SetColours(uint16_t first, uint16_t count, const uint8_t* red_green_blue) {
  DosBios bios;
  const FarAddress table = bios.FarAddressOf(red_green_blue);
  Registers r;
  r.AX = 0x1012;
  r.BX = first;
  r.CX = count;
  r.ES = table.Segment;
  r.DX = table.Offset;
  Call(kVideo, r);
}

TextPosition DosHost::TextCursor() {
  Registers r;
  r.AX = 0x0300;
  r = Call(kVideo, r);
  return {r.DH(), r.DL()};
}

void DosHost::SetTextCursor(TextPosition position) {
  Registers r;
  r.AX = 0x0200;
  // Row goes in DH and column in DL: row 24, column 79 gives 184Fh.
  r.DX = static_cast<uint16_t>(position.Row << 8 | position.Column);
  Call(kVideo, r);
}

bool DosHost::KeystrokeWaiting() {
  Registers r;
  // Function 01h only peeks: the key stays queued for TakeKeystroke, and a set zero flag means
  // none is waiting.
  r.AX = 0x0100;
  r = Call(kKeyboard, r);
  return (r.Flags & kZeroFlag) == 0;
}

KeystrokeWord DosHost::TakeKeystroke() {
  Registers r;
  // Function 00h waits for a key when none is queued.
  r.AX = 0x0000;
  return Call(kKeyboard, r).AX;
}

void DosHost::Take(Vector& vector, void (*entry)()) {
  // The old address is saved only on the first take; hooking again would otherwise record our own
  // entry as the previous one.
  if (!vector.Taken) {
    Registers get;
    get.AX = static_cast<uint16_t>(0x3500 | vector.Number);
    get = Call(kDos, get);
    vector.Previous = {get.ES, get.BX};
    vector.Taken = true;
  }
  Registers set;
  set.AX = static_cast<uint16_t>(0x2500 | vector.Number);
  set.DS = dos_image_segment;
  set.DX = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(entry));
  Call(kDos, set);
}

void DosHost::Give(Vector& vector) {
  if (!vector.Taken) return;
  Registers set;
  set.AX = static_cast<uint16_t>(0x2500 | vector.Number);
  set.DS = vector.Previous.Segment;
  set.DX = vector.Previous.Offset;
  Call(kDos, set);
  vector.Taken = false;
}

void DosHost::HookBreak(Hook hook) {
  // Stored before the vector is taken, so the entry finds its handler from the first interrupt.
  dos_break_hook = hook;
  if (hook.Handler != nullptr) {
    Take(break_vector_, &dos_break_entry);
  } else {
    Give(break_vector_);
  }
}

void DosHost::HookInterrupt(Hook hook) {
  dos_ctrl_c_hook = hook;
  if (hook.Handler != nullptr) {
    Take(ctrl_c_vector_, &dos_ctrl_c_entry);
  } else {
    Give(ctrl_c_vector_);
  }
}

void* DosHost::AllocateMemory(uint32_t bytes) {
  Registers r;
  r.AX = 0x4800;
  // DOS allocates in 16-byte paragraphs, so the size is rounded up: 64000 bytes ask for 4000, 1
  // byte for 1.
  r.BX = static_cast<uint16_t>((bytes + 15) >> 4);
  r = Call(kDos, r);
  if ((r.Flags & kCarryFlag) != 0) return nullptr;
  return PointerToLinear(static_cast<uint32_t>(r.AX) << 4);
}

void DosHost::WriteStandardOutput(const char* text, uint32_t length) {
  DosBios bios;
  const FarAddress buffer = bios.FarAddressOf(text);
  Registers r;
  r.AX = 0x4000;
  r.BX = 1;
  r.CX = static_cast<uint16_t>(length);
  r.DS = buffer.Segment;
  r.DX = buffer.Offset;
  Call(kDos, r);
}

void DosHost::EndProcess(uint8_t status) {
  // The vectors go back to DOS whichever way the run ends; DOS itself restores only 23h.
  dos_ctrl_c_hook = {};
  dos_break_hook = {};
  Give(break_vector_);
  Give(ctrl_c_vector_);
  Registers r;
  r.AX = static_cast<uint16_t>(0x4C00 | status);
  Call(kDos, r);
  for (;;) {
  }
}

}  // namespace endscreen
