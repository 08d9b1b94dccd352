// The host boundary: everything the end screen needs from the machine it runs on.
//
// On a PC these are the VGA's frame memory and DAC, the text screen at B800h with the BIOS cursor,
// the keyboard BIOS's buffer, the Ctrl-Break and Ctrl-C vectors, DOS memory, standard output and
// the DOS exit call. Every other host (headless, window, terminal, browser) provides the same
// handful of operations in its own way. The core reaches the outside world through this class
// alone.
#pragma once

#include <stdint.h>

#include "wave/FrameBuffer.h"

namespace endscreen {

// The two display modes the program uses: 320x200 with 256 colours, and 80x25 colour text.
enum class VideoMode : uint8_t { Graphics320x200 = 0x13, Text80x25 = 0x03 };

// One cell of the text screen: a code page 437 character and its attribute (low nibble
// foreground, high nibble background, bit 7 blink).
struct TextCell {
  uint8_t Character = 0x20;
  uint8_t Attribute = 0x07;
};

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kTextCells = kTextColumns * kTextRows;

// A position on the text screen, counted from 0 at the top-left corner.
struct TextPosition {
  uint8_t Row = 0;
  uint8_t Column = 0;
};

// A keystroke as the keyboard BIOS hands it out: scan code in the high byte, ASCII in the low one.
// 0x1C0D is Enter, 0x4800 the Up cursor key (ASCII 0: an extended key), 0x0000 Ctrl-Break.
using KeystrokeWord = uint16_t;

// A routine the host calls when an asynchronous event happens (a vector of the PC's).
struct Hook {
  void (*Handler)(void* context) = nullptr;
  void* Context = nullptr;
};

class Host {
 public:
  // Display. A mode set clears its screen (graphics: every pixel index 0, the VGA's default
  // colours; text: blanks in light grey on black) and puts the cursor at the top-left corner.
  virtual void SetVideoMode(VideoMode mode) = 0;
  // Stops (false) or resumes (true) showing the display; frame and colours stay writable meanwhile.
  virtual void SetDisplayShown(bool shown) = 0;
  // Colour registers first .. first + count - 1 take count entries of red, green, blue, 0..63.
  virtual void SetColours(uint16_t first, uint16_t count, const uint8_t* red_green_blue) = 0;
  // The 320x200 frame memory of the graphics mode.
  virtual FrameBuffer& DisplayFrame() = 0;
  // The frame memory has just been written whole: the moment a host shows a frame (and paces).
  virtual void DisplayFrameWritten() = 0;
  // The 80x25 text screen, row-major, written straight by the console.
  virtual TextCell* TextCells() = 0;
  // The cursor, shared by both modes as the BIOS shares it.
  virtual TextPosition TextCursor() = 0;
  virtual void SetTextCursor(TextPosition position) = 0;
  // The console has finished a write (to the text screen's cells, or drawn on the graphics
  // screen): the moment a host that shows the text screen as it changes brings it up to date.
  virtual void TextWritten() = 0;

  // Keyboard: never waits when a keystroke is waiting; TakeKeystroke may wait for one otherwise.
  virtual bool KeystrokeWaiting() = 0;
  virtual KeystrokeWord TakeKeystroke() = 0;

  // Ctrl-Break (the host also buffers keystroke 0x0000 for it) and the operating system's
  // interrupt. A hook with no handler restores the host's own behaviour.
  virtual void HookBreak(Hook hook) = 0;
  virtual void HookInterrupt(Hook hook) = 0;

  // A block of memory for the program's heap, or null when none is left.
  virtual void* AllocateMemory(uint32_t bytes) = 0;

  virtual void WriteStandardOutput(const char* text, uint32_t length) = 0;
  [[noreturn]] virtual void EndProcess(uint8_t status) = 0;

 protected:
  ~Host() = default;
};

}  // namespace endscreen
