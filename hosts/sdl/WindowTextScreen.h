// The 80x25 text screen drawn in the window: the VGA's 720x400 raster kept up to date cell by cell,
// so that only cells that changed, and the cursor's cell when it blinks, are drawn and sent to
// the display; between blinks nothing at all happens.
#pragma once

#include <cstdint>

#include "host/Host.h"
#include "hosts/common/TextRaster.h"
#include "hosts/sdl/Presenter.h"

namespace endscreen::sdl {

class WindowTextScreen {
 public:
  WindowTextScreen();

  // The text mode was set at `now` (steady nanoseconds): the blinking counts from here.
  void Start(int64_t now);
  // Brings the raster up to date with the cells, the cursor and the blink phase at `now`; the
  // area that changed (empty when none did). With `whole`, everything is redrawn.
  PictureArea Update(const TextCell* cells, TextPosition cursor, int64_t now, bool whole);
  // The raster as a picture of text colours.
  IndexedPicture Picture() const {
    return {raster_, kTextRasterWidth, kTextRasterHeight, colours_};
  }
  // When the blink phase next changes after `now`; a screen with nothing blinking still has its
  // cursor.
  int64_t NextBlink(int64_t now) const;

 private:
  uint64_t FramesAt(int64_t now) const;

  int64_t origin_ = 0;
  bool drawn_ = false;
  TextCell shown_[kTextCells];
  TextScreenLook look_{};
  uint32_t colours_[256] = {};  // 0xRRGGBB; the 16 text colours, then black
  uint8_t raster_[kTextRasterWidth * kTextRasterHeight] = {};
};

}  // namespace endscreen::sdl
