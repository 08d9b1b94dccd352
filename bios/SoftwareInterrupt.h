// The PC's software-interrupt call: a record of ten 16-bit registers, loaded before the interrupt
// and written back after it. The video services and the console talk to the BIOS through it.
#pragma once

#include <stdint.h>

namespace endscreen {

struct Registers {
  uint16_t AX = 0, BX = 0, CX = 0, DX = 0, BP = 0, SI = 0, DI = 0, DS = 0, ES = 0, Flags = 0;

  constexpr uint8_t AL() const { return static_cast<uint8_t>(AX); }
  constexpr uint8_t AH() const { return static_cast<uint8_t>(AX >> 8); }
  constexpr uint8_t BL() const { return static_cast<uint8_t>(BX); }
  constexpr uint8_t BH() const { return static_cast<uint8_t>(BX >> 8); }
  constexpr uint8_t DL() const { return static_cast<uint8_t>(DX); }
  constexpr uint8_t DH() const { return static_cast<uint8_t>(DX >> 8); }
  constexpr void SetAH(uint8_t v) { AX = static_cast<uint16_t>((AX & 0x00FF) | (v << 8)); }
  constexpr void SetAL(uint8_t v) { AX = static_cast<uint16_t>((AX & 0xFF00) | v); }
  constexpr void SetBL(uint8_t v) { BX = static_cast<uint16_t>((BX & 0xFF00) | v); }
};

inline constexpr uint16_t kZeroFlag = 0x0040;

// A far address, segment and offset, as a real-mode program hands a table to the BIOS.
struct FarAddress {
  uint16_t Segment = 0;
  uint16_t Offset = 0;
};

class SoftwareInterrupt {
 public:
  virtual void Call(uint8_t vector, Registers& registers) = 0;
  // The far address of a table of the program's, and back again.
  virtual FarAddress FarAddressOf(const void* data) = 0;

 protected:
  ~SoftwareInterrupt() = default;
};

}  // namespace endscreen
