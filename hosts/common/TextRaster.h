// The 80x25 text screen as the VGA puts it on the monitor: 720x400 pixels, each cell 9x16, each
// pixel one of the 16 text colours (0..15; the host turns them into its own colour format).
//
// A cell is its character's 8x16 glyph in the foreground colour (bits 0-3 of the attribute) on the
// background colour (bits 4-6), plus a ninth column: blank, except for the line-drawing characters
// C0h-DFh, whose eighth column the VGA repeats there so that lines join across cells. With bit 7
// set the character blinks: in the off phase it is drawn in its background colour. The cursor
// fills scan lines 13 and 14 of its cell in the colour the character is drawn in, in its on phase.
//
// Freestanding, so that the browser's module can draw the screen with the same code.
#pragma once

#include <stdint.h>

#include "host/Host.h"

namespace endscreen {

inline constexpr int kTextCellWidth = 9;
inline constexpr int kTextCellHeight = 16;
inline constexpr int kTextRasterWidth = kTextColumns * kTextCellWidth;  // 720
inline constexpr int kTextRasterHeight = kTextRows * kTextCellHeight;   // 400
inline constexpr int kCursorFirstLine = 13;
inline constexpr int kCursorLastLine = 14;
// The VGA's blink periods, in frames of its 70 Hz refresh: the cursor changes every 8 frames,
// blinking characters every 16.
inline constexpr uint32_t kCursorBlinkFrames = 8;
inline constexpr uint32_t kCharacterBlinkFrames = 16;

// Which half of their periods the cursor and the blinking characters are in.
struct BlinkPhase {
  bool CursorOn = true;
  bool CharactersOn = true;
  bool operator==(const BlinkPhase&) const = default;
};

// The phase refresh frames after the text mode was set (both start on).
constexpr BlinkPhase BlinkPhaseAt(uint64_t frames) {
  return {(frames / kCursorBlinkFrames) % 2 == 0, (frames / kCharacterBlinkFrames) % 2 == 0};
}

// What the screen looks like beyond its cells: where the cursor is, whether it is shown at all (a
// host may hide it, as the graphics mode does), and the blink phase.
struct TextScreenLook {
  TextPosition Cursor{};
  bool CursorShown = true;
  BlinkPhase Phase{};
};

// One cell into its 9x16 pixels at out, rows stride bytes apart.
void DrawTextCell(TextCell cell, bool cursor_on, BlinkPhase phase, uint8_t* out, int stride);

// The whole screen into out, kTextRasterWidth x kTextRasterHeight bytes, row-major.
void DrawTextScreen(const TextCell* cells, const TextScreenLook& look, uint8_t* out);

// The cell at position of the whole screen, redrawn into the same raster (for a host that redraws
// only the cells that changed, and the cursor's cell when its phase changes).
void DrawTextScreenCell(const TextCell* cells, const TextScreenLook& look, TextPosition position,
                        uint8_t* out);

// True when some cell has the blink bit, so the screen changes as time passes even when its cells
// do not.
bool AnyCellBlinks(const TextCell* cells);

}  // namespace endscreen
