/*
 * Handles the program's text output and keyboard input through BIOS interrupts 10h and 16h, with
 * one shared register record loaded before each call and read after it. Start comes first: it
 * takes the attribute for later text from the screen and hooks the break handler. That handler
 * merely sets a flag, which key reads, line writes and closing act on later. Text mode writes
 * straight into the host's cells, while graphics mode goes through the BIOS teletype call.
 */
#include "console/Console.h"

namespace endscreen {

namespace {
constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kBreakKeyCode = 3;
}  // namespace

void Console::Start() {
  registers_.AX = 0x0300;  // read cursor position
  registers_.BX = 0;
  bios_.Call(0x10, registers_);
  registers_.AX = 0x0800;  // read character and attribute at the cursor
  bios_.Call(0x10, registers_);
  // Dropping bit 7 keeps new text steady when the cell under the cursor blinks: 0x87 becomes 0x07.
  start_attribute_ = static_cast<uint8_t>(registers_.AH() & ~kBlinkBit);
  text_attribute_ = start_attribute_;
  open_ = true;
  host_.HookBreak({&Console::OnBreak, this});
}

void Console::OnBreak(void* console) { static_cast<Console*>(console)->break_pending_ = 1; }

bool Console::KeyWaiting() {
  // The second half of an extended key counts as waiting, even when the BIOS has no keystroke.
  if (pending_scan_code_ != 0) return true;
  registers_.AX = 0x0100;
  bios_.Call(0x16, registers_);
  return (registers_.Flags & kZeroFlag) == 0;
}

// An extended key takes two calls: AX 3B00h returns 0 first, then 3Bh from pending_scan_code_
// without asking the BIOS. A keystroke word of zero reads as code 3.
uint8_t Console::TakeKeyCode() {
  uint8_t code;
  if (pending_scan_code_ != 0) {
    code = pending_scan_code_;
    pending_scan_code_ = 0;
  } else {
    registers_.AX = 0x0000;
    bios_.Call(0x16, registers_);
    const uint8_t ascii = registers_.AL();
    const uint8_t scan = registers_.AH();
    if (ascii != 0) {
      code = ascii;
    } else if (scan != 0) {
      code = 0;
      pending_scan_code_ = scan;
    } else {
      code = kBreakKeyCode;
    }
  }
  ActOnBreak();
  return code;
}

void Console::EnterTextMode() {
  registers_.AX = 0x0003;
  bios_.Call(0x10, registers_);
  text_attribute_ = start_attribute_;
}

void Console::ConsoleWriteLine(const char* text) {
  Write(text);
  Write("\r\n");
  ActOnBreak();
}

bool Console::GraphicsModeOn() {
  registers_.AX = 0x0F00;
  bios_.Call(0x10, registers_);
  return registers_.AL() != static_cast<uint8_t>(VideoMode::Text80x25);
}

void Console::Write(const char* text) {
  if (GraphicsModeOn()) {
    // The graphics screen has no cells to write: the BIOS draws each glyph at its own cursor.
    for (const char* c = text; *c != '\0'; ++c) {
      registers_.AX = static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(*c));
      registers_.BX = text_attribute_;
      bios_.Call(0x10, registers_);
    }
    host_.TextWritten();
    return;
  }
  // The cursor is read once here, tracked in at through the string, and set once at the end.
  registers_.AX = 0x0300;
  registers_.BX = 0;
  bios_.Call(0x10, registers_);
  TextPosition at{registers_.DH(), registers_.DL()};
  for (const char* c = text; *c != '\0'; ++c) WriteCharacter(static_cast<uint8_t>(*c), at);
  registers_.AX = 0x0200;
  registers_.BX = 0;
  registers_.DX = static_cast<uint16_t>(at.Row << 8 | at.Column);
  bios_.Call(0x10, registers_);
  host_.TextWritten();
}

void Console::WriteCharacter(uint8_t character, TextPosition& at) {
  TextCell* cells = host_.TextCells();
  bool line_feed = false;
  if (character == '\r') {
    at.Column = 0;
  } else if (character == '\n') {
    line_feed = true;
  } else {
    cells[at.Row * kTextColumns + at.Column] = {character, text_attribute_};
    if (++at.Column >= kTextColumns) {
      at.Column = 0;
      line_feed = true;
    }
  }
  if (!line_feed) return;
  if (at.Row + 1 < kTextRows) {
    ++at.Row;
    return;
  }
  // On the last row the screen scrolls up one row; the new bottom row is blank.
  for (int row = 0; row + 1 < kTextRows; ++row) {
    // Going from the top down, each row is copied up before the next step overwrites it.
    __builtin_memcpy(cells + row * kTextColumns, cells + (row + 1) * kTextColumns,
                     sizeof(TextCell) * kTextColumns);
  }
  for (int column = 0; column < kTextColumns; ++column) {
    cells[(kTextRows - 1) * kTextColumns + column] = {0x20, text_attribute_};
  }
}

bool Console::DiscardBreakAndWriteCaret() {
  if (break_pending_ == 0) return false;
  break_pending_ = 0;
  // A half-read extended key goes with the queued ones, so its scan code can't turn up after the
  // break.
  pending_scan_code_ = 0;
  for (;;) {
    registers_.AX = 0x0100;
    bios_.Call(0x16, registers_);
    if ((registers_.Flags & kZeroFlag) != 0) break;
    registers_.AX = 0x0000;
    bios_.Call(0x16, registers_);
  }
  Write("^C\r\n");
  return true;
}

void Console::ActOnBreak() {
  if (DiscardBreakAndWriteCaret()) runtime_.Exit(kStatusUserBreak);
}

bool Console::CloseConsoleFiles() {
  if (!open_) return false;
  // With open_ cleared, a second call returns false without touching keyboard or screen.
  open_ = false;
  return DiscardBreakAndWriteCaret();
}

}  // namespace endscreen
