/*
 * Compares the cells, cursor and blink phase of each call with a copy of those last drawn, and
 * redraws the cells that differ. Start fixes the time blinking counts from and makes the next
 * Update draw everything. Update and NextBlink both count frames with FramesAt, so they agree on
 * when the phase turns.
 */
#include "hosts/sdl/WindowTextScreen.h"

#include <algorithm>

#include "hosts/common/FrameClock.h"
#include "hosts/common/VgaColours.h"

namespace endscreen::sdl {

namespace {

bool SameCell(const TextCell& a, const TextCell& b) {
  return a.Character == b.Character && a.Attribute == b.Attribute;
}

// Grows the area to the bounding box of itself and the cell, in raster pixels: with 9x16 cells,
// row 0 column 0 and then row 2 column 3 give 36x48 at 0,0, unchanged cells between them included.
void Include(PictureArea& area, TextPosition cell) {
  const PictureArea add{cell.Column * kTextCellWidth, cell.Row * kTextCellHeight, kTextCellWidth,
                        kTextCellHeight};
  if (area.Empty()) {
    area = add;
    return;
  }
  // The far edges are worked out first, while X and Y still hold the old origin.
  const int x1 = std::max(area.X + area.Width, add.X + add.Width);
  const int y1 = std::max(area.Y + area.Height, add.Y + add.Height);
  area.X = std::min(area.X, add.X);
  area.Y = std::min(area.Y, add.Y);
  area.Width = x1 - area.X;
  area.Height = y1 - area.Y;
}

}  // namespace

WindowTextScreen::WindowTextScreen() {
  const auto colours = TextModeColours();
  for (int i = 0; i < 16; ++i) {
    colours_[i] = uint32_t{kDacTo8Bit[colours[i][0]]} << 16 |
                  uint32_t{kDacTo8Bit[colours[i][1]]} << 8 | kDacTo8Bit[colours[i][2]];
  }
}

void WindowTextScreen::Start(int64_t now) {
  origin_ = now;
  drawn_ = false;
}

uint64_t WindowTextScreen::FramesAt(int64_t now) const {
  // A negative difference would turn into a huge unsigned count.
  if (now <= origin_) return 0;
  return static_cast<uint64_t>((now - origin_) * kTicksPerSecond / kNanosecondsPerSecond);
}

// Rounded up, because a nanosecond earlier FramesAt would still give the old phase and the caller
// would wake for nothing.
int64_t WindowTextScreen::NextBlink(int64_t now) const {
  // Characters change phase every other time the cursor does, so the cursor's period is enough.
  const uint64_t next = (FramesAt(now) / kCursorBlinkFrames + 1) * kCursorBlinkFrames;
  // The first nanosecond at which that many frames have passed.
  return origin_ + static_cast<int64_t>((next * kNanosecondsPerSecond + kTicksPerSecond - 1) /
                                        kTicksPerSecond);
}

PictureArea WindowTextScreen::Update(const TextCell* cells, TextPosition cursor, int64_t now,
                                     bool whole) {
  TextScreenLook look;
  look.Cursor = cursor;
  look.Phase = BlinkPhaseAt(FramesAt(now));
  PictureArea changed;
  if (whole || !drawn_) {
    DrawTextScreen(cells, look, raster_);
    changed = {0, 0, kTextRasterWidth, kTextRasterHeight};
  } else {
    const bool characters_toggled = look.Phase.CharactersOn != look_.Phase.CharactersOn;
    const bool cursor_changed = look.Phase.CursorOn != look_.Phase.CursorOn ||
                                look.Cursor.Row != look_.Cursor.Row ||
                                look.Cursor.Column != look_.Cursor.Column;
    for (int row = 0; row < kTextRows; ++row) {
      for (int column = 0; column < kTextColumns; ++column) {
        const int index = row * kTextColumns + column;
        const TextPosition here{static_cast<uint8_t>(row), static_cast<uint8_t>(column)};
        // A cursor that moved touches two cells: the old one is redrawn to erase it.
        const bool at_cursor = (row == cursor.Row && column == cursor.Column) ||
                               (row == look_.Cursor.Row && column == look_.Cursor.Column);
        // Attribute bit 7 marks a blinking character.
        if (!SameCell(cells[index], shown_[index]) ||
            (characters_toggled && (cells[index].Attribute & 0x80) != 0) ||
            (cursor_changed && at_cursor)) {
          DrawTextScreenCell(cells, look, here, raster_);
          Include(changed, here);
        }
      }
    }
  }
  // Replaced only after the loop, which compares against the previous state.
  std::copy(cells, cells + kTextCells, shown_);
  look_ = look;
  drawn_ = true;
  return changed;
}

}  // namespace endscreen::sdl
