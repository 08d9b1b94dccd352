// The browser's side of the host boundary. The program runs inside a WebAssembly module; this file
// keeps the display frame, the colours, the text screen (and its 720x400 raster, drawn here with
// the hosts' shared text raster) and the keyboard buffer in the module's own memory, where the page
// reads them, and tells the page through a handful of imports when something it shows has
// changed. The program is straight-line and never returns: the page unwinds it at each
// whole frame (asyncify) and rewinds it on a later animation frame.
#include <stdint.h>

#include "driver/Program.h"
#include "host/Host.h"
#include "hosts/common/Glyphs8x16.h"
#include "hosts/common/KeyBuffer.h"
#include "hosts/common/TextRaster.h"
#include "hosts/common/VgaDac.h"
#include "hosts/common/VgaTextColours.h"

// The page's side. The first four may suspend the program (asyncify is told their names); the
// page never resumes it after end_process.
#define ENDSCREEN_IMPORT(name) __attribute__((import_module("env"), import_name(name)))
extern "C" {
ENDSCREEN_IMPORT("frame_written") void JsFrameWritten();
ENDSCREEN_IMPORT("display_shown") void JsDisplayShown();
ENDSCREEN_IMPORT("wait_keystroke") void JsWaitKeystroke();
ENDSCREEN_IMPORT("end_process") void JsEndProcess(uint32_t status);
ENDSCREEN_IMPORT("text_written") void JsTextWritten();
ENDSCREEN_IMPORT("write_output") void JsWriteOutput(const char* text, uint32_t length);
}
#undef ENDSCREEN_IMPORT

namespace endscreen {
namespace {

constexpr uint32_t kHeapBlock = 64000;
constexpr uint32_t kHeapBlocks = 4;  // the program takes three: the picture and two work buffers

// What the page reads, laid out for it; its offsets are exported below.
struct Screen {
  FrameBuffer Frame;
  uint8_t Colours[kPaletteBytes];
  TextCell Text[kTextCells];
  uint32_t Mode = static_cast<uint32_t>(VideoMode::Text80x25);
  uint32_t Shown = 1;
  uint32_t CursorRow = 0, CursorColumn = 0;
  uint32_t FramesWritten = 0;
  uint32_t Status = 0;
  // The text screen as 720x400 text-colour indices, drawn on the page's request.
  uint8_t Raster[kTextRasterWidth * kTextRasterHeight] = {};
  // What the canvas shows, as its RGBA pixels (32-bit words of red, green, blue, alpha in memory
  // order): the frame through the colour registers (the first 320x200), or the raster through
  // the 16 text colours. Converted here, on the page's request, so that the page only hands it
  // to the canvas.
  uint32_t Canvas[kTextRasterWidth * kTextRasterHeight] = {};
};

// Three 6-bit DAC intensities as one opaque canvas pixel, by the hosts' 6-bit to 8-bit rule.
constexpr uint32_t CanvasWord(uint8_t red, uint8_t green, uint8_t blue) {
  struct Bytes {
    uint8_t Red, Green, Blue, Alpha;
  };
  return __builtin_bit_cast(uint32_t,
                            Bytes{DacTo8Bit(red), DacTo8Bit(green), DacTo8Bit(blue), 255});
}
constexpr uint32_t kBlack = CanvasWord(0, 0, 0);

// The 16 text colours as canvas pixels.
constexpr struct TextWords {
  uint32_t Word[16];
} kTextWords = [] {
  TextWords words{};
  for (int c = 0; c < 16; ++c) {
    words.Word[c] =
        CanvasWord(kTextModeColours[c][0], kTextModeColours[c][1], kTextModeColours[c][2]);
  }
  return words;
}();

class WebHost final : public Host {
 public:
  void SetVideoMode(VideoMode mode) override {
    screen_.Mode = static_cast<uint32_t>(mode);
    screen_.CursorRow = screen_.CursorColumn = 0;
    SetDefaultColours();
    if (mode == VideoMode::Graphics320x200) {
      for (uint8_t& pixel : screen_.Frame.Pixels) pixel = 0;
    } else {
      for (TextCell& cell : screen_.Text) cell = {};
      JsTextWritten();
    }
  }
  void SetDisplayShown(bool shown) override {
    const uint32_t was = screen_.Shown;
    screen_.Shown = shown ? 1 : 0;
    // Back to the page, so that the frame now visible is presented at a tick of its own rather
    // than replaced by the next one first.
    if (shown && was == 0) JsDisplayShown();
  }
  void SetColours(uint16_t first, uint16_t count, const uint8_t* red_green_blue) override {
    for (uint32_t i = 0; i < count * 3u && first * 3u + i < kPaletteBytes; ++i) {
      screen_.Colours[first * 3 + i] = red_green_blue[i] & 63;
    }
    UpdateColourWords();
  }
  FrameBuffer& DisplayFrame() override { return screen_.Frame; }
  void DisplayFrameWritten() override {
    ++screen_.FramesWritten;
    JsFrameWritten();
  }
  TextCell* TextCells() override { return screen_.Text; }
  TextPosition TextCursor() override {
    return {static_cast<uint8_t>(screen_.CursorRow), static_cast<uint8_t>(screen_.CursorColumn)};
  }
  void SetTextCursor(TextPosition position) override {
    screen_.CursorRow = position.Row;
    screen_.CursorColumn = position.Column;
  }
  void TextWritten() override { JsTextWritten(); }
  bool KeystrokeWaiting() override { return keys_.Waiting(); }
  KeystrokeWord TakeKeystroke() override {
    // The page puts keystrokes in only while the program is suspended, so wait there.
    while (!keys_.Waiting()) JsWaitKeystroke();
    return keys_.Take();
  }
  void HookBreak(Hook hook) override { keys_.HookBreak(hook); }
  void HookInterrupt(Hook hook) override { keys_.HookInterrupt(hook); }
  void* AllocateMemory(uint32_t bytes) override {
    // Blocks of the program's one size, from a fixed arena.
    if (bytes > kHeapBlock || heap_used_ == heap_blocks_) return nullptr;
    return heap_[heap_used_++];
  }
  void WriteStandardOutput(const char* text, uint32_t length) override {
    JsWriteOutput(text, length);
  }
  [[noreturn]] void EndProcess(uint8_t status) override {
    screen_.Status = status;
    // The page unwinds here and never rewinds; should it ever return, stop the module for good.
    JsEndProcess(status);
    __builtin_trap();
  }

  // Called by the page with a key it translated (one typed before the start included: the page
  // hands those over before the program's first step).
  void Keystroke(KeystrokeWord word) { keys_.Type(word); }
  // Ctrl-Break: the keyboard BIOS buffers 0000h and calls the break vector, or holds the break
  // until the program has hooked it.
  void Break() { keys_.PressBreak(); }
  void Interrupt() { keys_.RaiseInterrupt(); }

  // The text screen into the raster, whole or one cell, in the given blink phase, and from there
  // into the canvas.
  void DrawText(BlinkPhase phase) {
    DrawTextScreen(screen_.Text, Look(phase), screen_.Raster);
    ConvertRaster(0, 0, kTextRasterWidth, kTextRasterHeight);
  }
  void DrawCell(TextPosition position, BlinkPhase phase) {
    if (position.Row >= kTextRows || position.Column >= kTextColumns) return;
    DrawTextScreenCell(screen_.Text, Look(phase), position, screen_.Raster);
    ConvertRaster(position.Column * kTextCellWidth, position.Row * kTextCellHeight, kTextCellWidth,
                  kTextCellHeight);
  }

  // The frame into the canvas through the colour registers; a blanked display is black.
  // WebAssembly's vectors have no gather from a 256-entry table, so the loop stays scalar, and it
  // looks up two pixels at a time: a table of every pair of indices, each entry the pair's two
  // canvas words (512 KB, made again after the colour registers change, before the next frame is
  // drawn). Half the lookups of one per pixel, and it measured 40 % faster; the table is far
  // bigger than the 1 KB of single colours but stays within the processor's second-level cache.
  // (WebAssembly memory is little-endian, so byte k of a loaded word is pixel k, and the low half
  // of a stored pair is its first pixel.)
  void DrawFrame() {
    uint32_t* out = screen_.Canvas;
    if (screen_.Shown == 0) {
      for (int i = 0; i < kFrameBytes; ++i) out[i] = kBlack;
      return;
    }
    if (pair_words_stale_) {
      for (uint32_t pair = 0; pair < kIndexPairs; ++pair) {
        pair_words_[pair] = colour_words_[pair & 0xFF] | uint64_t{colour_words_[pair >> 8]} << 32;
      }
      pair_words_stale_ = false;
    }
    // Four indices to a load, two pairs to look up.
    const uint8_t* frame = screen_.Frame.Pixels;
    for (int i = 0; i < kFrameBytes; i += 4) {
      uint32_t four;
      __builtin_memcpy(&four, frame + i, sizeof four);
      const uint64_t pairs[2] = {pair_words_[four & 0xFFFF], pair_words_[four >> 16]};
      __builtin_memcpy(out + i, pairs, sizeof pairs);
    }
  }

  Screen& View() { return screen_; }
  // A smaller heap than the arena's, set before the run, as a machine with less memory has.
  void LimitHeap(uint32_t blocks) { heap_blocks_ = blocks < kHeapBlocks ? blocks : kHeapBlocks; }

 private:
  TextScreenLook Look(BlinkPhase phase) const {
    return {{static_cast<uint8_t>(screen_.CursorRow), static_cast<uint8_t>(screen_.CursorColumn)},
            true,
            phase};
  }

  void SetDefaultColours() {
    // The first 16 of the adapter's defaults are the text colours, and the program loads its own
    // colours before it shows graphics.
    for (uint32_t i = 0; i < kPaletteBytes; ++i) screen_.Colours[i] = 0;
    for (uint32_t c = 0; c < 16; ++c) {
      for (uint32_t k = 0; k < 3; ++k) screen_.Colours[c * 3 + k] = kTextModeColours[c][k];
    }
    UpdateColourWords();
  }

  // The 256 colour registers as canvas pixels, whenever they change (twice a run).
  void UpdateColourWords() {
    for (int c = 0; c < kPaletteEntries; ++c) {
      const uint8_t* rgb = screen_.Colours + c * 3;
      colour_words_[c] = CanvasWord(rgb[0], rgb[1], rgb[2]);
    }
    pair_words_stale_ = true;
  }

  void ConvertRaster(int x, int y, int width, int height) {
    for (int row = y; row < y + height; ++row) {
      const uint8_t* from = screen_.Raster + row * kTextRasterWidth;
      uint32_t* to = screen_.Canvas + row * kTextRasterWidth;
      for (int at = x; at < x + width; ++at) to[at] = kTextWords.Word[from[at] & 15];
    }
  }

  Screen screen_{};
  uint32_t colour_words_[kPaletteEntries] = {};
  static constexpr uint32_t kIndexPairs = kPaletteEntries * kPaletteEntries;
  uint64_t pair_words_[kIndexPairs] = {};
  bool pair_words_stale_ = true;
  KeyBuffer keys_{};
  alignas(16) uint8_t heap_[kHeapBlocks][kHeapBlock] = {};
  uint32_t heap_used_ = 0;
  uint32_t heap_blocks_ = kHeapBlocks;
};

WebHost g_host;

// Room for asyncify to keep the program's call stack while it is unwound: the first two words
// are the start and end of the area that follows.
struct UnwindArea {
  uint32_t Start, End;
  uint8_t Data[16384];
};
UnwindArea g_unwind{0, 0, {}};

}  // namespace
}  // namespace endscreen

using endscreen::g_host;

extern "C" {

// Runs the end screen from the start; the page calls it again to rewind to where it unwound.
__attribute__((export_name("endscreen_run"))) void EndscreenRun() {
  endscreen::ProgramOnStandInBios program(g_host);
  program.Run();
}

__attribute__((export_name("endscreen_keystroke"))) void EndscreenKeystroke(uint32_t word) {
  g_host.Keystroke(static_cast<endscreen::KeystrokeWord>(word));
}
__attribute__((export_name("endscreen_break"))) void EndscreenBreak() { g_host.Break(); }
__attribute__((export_name("endscreen_interrupt"))) void EndscreenInterrupt() {
  g_host.Interrupt();
}

__attribute__((export_name("endscreen_limit_heap"))) void EndscreenLimitHeap(uint32_t blocks) {
  g_host.LimitHeap(blocks);
}

__attribute__((export_name("endscreen_unwind_area"))) uint32_t EndscreenUnwindArea() {
  endscreen::g_unwind.Start =
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(endscreen::g_unwind.Data));
  endscreen::g_unwind.End = endscreen::g_unwind.Start + sizeof endscreen::g_unwind.Data;
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&endscreen::g_unwind));
}

// Where the page finds what it shows.
#define ENDSCREEN_VIEW(name, member)                                                  \
  __attribute__((export_name(name))) uint32_t View_##member() {                       \
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&g_host.View().member)); \
  }
ENDSCREEN_VIEW("view_frame", Frame)
ENDSCREEN_VIEW("view_colours", Colours)
ENDSCREEN_VIEW("view_text", Text)
ENDSCREEN_VIEW("view_mode", Mode)
ENDSCREEN_VIEW("view_shown", Shown)
ENDSCREEN_VIEW("view_cursor_row", CursorRow)
ENDSCREEN_VIEW("view_cursor_column", CursorColumn)
ENDSCREEN_VIEW("view_frames_written", FramesWritten)
ENDSCREEN_VIEW("view_status", Status)
ENDSCREEN_VIEW("view_raster", Raster)
ENDSCREEN_VIEW("view_canvas", Canvas)
#undef ENDSCREEN_VIEW

// The frame as canvas pixels, into the first 320x200 words of the canvas view.
__attribute__((export_name("endscreen_draw_frame"))) void EndscreenDrawFrame() {
  g_host.DrawFrame();
}

// The 16 text colours the raster's indices stand for: red, green, blue, 6-bit intensities.
__attribute__((export_name("view_text_colours"))) uint32_t ViewTextColours() {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&endscreen::kTextModeColours[0][0]));
}

// The text screen drawn into the raster (720x400 text-colour indices): the whole screen, or the
// one cell at row, column (the cursor's, when only its phase changed).
__attribute__((export_name("endscreen_draw_text"))) void EndscreenDrawText(uint32_t cursor_on,
                                                                           uint32_t blink_on) {
  g_host.DrawText({cursor_on != 0, blink_on != 0});
}
__attribute__((export_name("endscreen_draw_cell"))) void EndscreenDrawCell(uint32_t row,
                                                                           uint32_t column,
                                                                           uint32_t cursor_on,
                                                                           uint32_t blink_on) {
  if (row >= endscreen::kTextRows || column >= endscreen::kTextColumns) return;
  g_host.DrawCell({static_cast<uint8_t>(row), static_cast<uint8_t>(column)},
                  {cursor_on != 0, blink_on != 0});
}

// The font's 16 rows for a character, for tests that draw the text screen their own way.
__attribute__((export_name("glyph_8x16"))) uint32_t Glyph(uint32_t character) {
  return static_cast<uint32_t>(
      reinterpret_cast<uintptr_t>(endscreen::Glyph8x16(static_cast<uint8_t>(character))));
}

}  // extern "C"
