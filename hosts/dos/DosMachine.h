// What the start-up in assembly shares with the C++ side of the DOS build.
#pragma once

#include <stdint.h>

#include "bios/SoftwareInterrupt.h"
#include "host/Host.h"

extern "C" {
// Issues interrupt 10h, 16h or 21h with the record's registers and writes them back.
void dos_interrupt(uint32_t vector, endscreen::Registers* registers);
// The segment of the program's prefix, and the segment every C++ pointer is an offset from.
extern uint16_t dos_psp_segment;
extern uint16_t dos_image_segment;
// The hooks the Ctrl-Break and Ctrl-C entries call, and the entries themselves.
extern endscreen::Hook dos_break_hook;
extern endscreen::Hook dos_ctrl_c_hook;
void dos_break_entry();
void dos_ctrl_c_entry();
[[noreturn]] void dos_main();
}
