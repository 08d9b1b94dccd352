// Pictures of a headless run as people see them: the frames the display showed, in its colours,
// at a chosen size; the final text screen in the adapter's own font; and the clock that turns
// frames shown at 70 Hz into the whole-centisecond delays of an animated GIF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/Host.h"
#include "hosts/common/CrtLook.h"
#include "wave/FrameBuffer.h"

namespace endscreen {

struct Rgb {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A picture of palette indices with its colours (at most 256 of them).
struct IndexedImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;  // row-major, top row first
  std::vector<Rgb> Colours;

  Rgb At(int x, int y) const { return Colours[Pixels[static_cast<size_t>(y) * Width + x]]; }
};

// How big a picture comes out: a whole-number scale, and optionally stretched to the 4:3 screen
// the VGA drew both of its modes on (its pixels were taller than wide: 320x200 filled the same
// screen as 320x240 square pixels would).
struct OutputSize {
  int Scale = 1;
  bool FourThree = false;

  int GraphicsWidth() const { return 320 * Scale; }
  int GraphicsHeight() const { return (FourThree ? 240 : 200) * Scale; }
  int TextWidth() const { return 720 * Scale; }
  int TextHeight() const { return (FourThree ? 540 : 400) * Scale; }
};

// The 256 colour registers as the window shows them: each 6-bit intensity through DacTo8Bit.
std::vector<Rgb> ColoursOf(const Palette& palette);

// A picture resized to width x height by nearest sampling: each output pixel takes the source
// pixel its centre falls in, so whole-number scales repeat every pixel alike.
IndexedImage Resample(const IndexedImage& source, int width, int height);

// One 320x200 display frame in the colours it was shown in, at the chosen size.
IndexedImage GraphicsImage(const uint8_t* frame, const Palette& colours, OutputSize size);

// Draws display frames at one size into an image the caller keeps, with the source column of
// each output column worked out once: the same pictures GraphicsImage makes, but a capture's
// storage is reused from frame to frame, so the per-frame path does not allocate.
class GraphicsImager {
 public:
  explicit GraphicsImager(OutputSize size);
  void Draw(const uint8_t* frame, const Palette& colours, IndexedImage& out) const;

 private:
  int width_;
  int height_;
  std::vector<int> column_;  // the source column of each output column
};

// A picture in full colour: 0xFFRRGGBB words, row-major, top row first.
struct RgbImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;

  Rgb At(int x, int y) const {
    const uint32_t word = Pixels[static_cast<size_t>(y) * Width + x];
    return {static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8),
            static_cast<uint8_t>(word)};
  }
};

// Pictures with the monitor look (hosts/common/CrtLook.h) at one output size: in full colour for
// PNGs and videos, and as indices for a GIF. A GIF holds 256 colours a frame, fewer than a
// picture's colours lit and in the gap can be: when both do not fit, each gap colour is the
// picture's own colour nearest to it. The soft blend's mixtures fit in no GIF and are refused
// before it comes to that. Storage is kept from frame to frame: drawing allocates nothing once the
// sizes are set.
class CrtImager {
 public:
  CrtImager(CrtLook look, int width, int height) : look_(look), width_(width), height_(height) {}
  // source (the 320x200 frame or the text screen) at the output size.
  void Draw(const IndexedImage& source, RgbImage& out);
  void DrawIndexed(const IndexedImage& source, IndexedImage& out);
  // One display frame in the colours it was shown in.
  void Draw(const uint8_t* frame, const Palette& colours, RgbImage& out);
  void DrawIndexed(const uint8_t* frame, const Palette& colours, IndexedImage& out);

 private:
  void Prepare(int source_width, int source_height, const std::vector<Rgb>& colours);

  CrtLook look_;
  int width_;
  int height_;
  CrtScaler scaler_;
  int source_width_ = 0;
  int source_height_ = 0;
  std::vector<Rgb> colours_;      // the source's colours the tables below were made for
  std::vector<Rgb> gif_colours_;  // the GIF's: the source's, then the gap's where they fit
  uint8_t gap_index_[256] = {};   // the GIF's index for each source colour in the gap
  IndexedImage frame_;            // a display frame as a source
};

// The 80x25 text screen at 720x400: 9x16 cells of the project's 8x16 glyphs and the 16 text
// colours. Attribute bit 7 blinks on a VGA, so the background takes bits 4..6 only and a
// blinking character is drawn in its visible phase. No cursor is drawn. With cell_width 8 the
// ninth column is left out (640x400), for pictures that must share the graphics mode's width:
// resampling 720 columns to 640 would drop a column from the middle of some glyphs instead.
IndexedImage TextScreenImage(const TextCell* cells, int cell_width = 9);

// The text screen for a picture of width x height: 9-pixel cells, or 8-pixel ones when the
// width is a whole multiple of 640, resampled to that size.
IndexedImage TextScreenImageFor(const TextCell* cells, int width, int height);

// One GIF frame: which shown frame it is, and how long it stays, in centiseconds.
struct GifTiming {
  size_t Shown = 0;
  int DelayCs = 0;
};

inline constexpr int kDisplayHz = 70;

// The length, in centiseconds rounded to the nearest, of shown_frames frames at 70 Hz.
int RunLengthCs(size_t shown_frames);

// The GIF's clock as the frames are shown, one at a time, so that a run of any length is
// animated in the same memory. Feed every shown frame to Takes in turn; the GIF frames whose
// delays are settled come out of NextSettled in order (all but the last two while the run goes,
// the rest after Finish). The result is the same as ChooseGifFrames gives for the whole run.
class GifClock {
 public:
  explicit GifClock(int tick_cs) : tick_cs_(tick_cs) {}
  // Frame shown (counted from 0) is on the display: true when a tick falls on it, which makes it
  // a GIF frame.
  bool Takes(size_t shown);
  // The run showed shown_frames in all: settles the delays of the frames still open.
  void Finish(size_t shown_frames);
  bool NextSettled(GifTiming& timing);

 private:
  struct Tick {
    size_t Shown;
    size_t StartCs;
  };
  void Settle(size_t count);

  int tick_cs_;
  size_t next_tick_ = 0;
  size_t ticks_ = 0;                // ticks taken so far, settled or not
  std::vector<Tick> open_;          // at most three: only the last can still be dropped
  std::vector<GifTiming> settled_;  // settled, not yet handed out
  size_t handed_out_ = 0;
};

// The GIF's frames for shown_frames frames shown at 70 Hz. A GIF clock ticks every tick_cs
// centiseconds (2 or more: browsers play shorter delays as 10); at each tick the GIF shows the
// frame the display was showing at that moment, so frames that fall between ticks are dropped
// and a frame that spans several ticks is shown once, for longer. The delays add up to
// RunLengthCs, and none is below 2: the last tick gives way when fewer than 2 centiseconds
// would be left for it.
std::vector<GifTiming> ChooseGifFrames(size_t shown_frames, int tick_cs);

// The shown frames named by a list such as "1,5,70-80", counted from 1, or "all".
class FrameList {
 public:
  // False if the list is malformed: empty parts, a frame 0, a range that runs backwards.
  bool Parse(const char* list);
  bool All() const { return all_; }
  // The highest frame named; 0 for all.
  size_t Last() const { return ranges_.empty() ? 0 : ranges_.back().second; }
  bool Contains(size_t number) const;

 private:
  bool all_ = false;
  std::vector<std::pair<size_t, size_t>> ranges_;  // sorted, not overlapping
};

// The frames of a list as numbers; false if the list is malformed or names a frame outside
// 1..shown_frames. The result is sorted, each once.
bool ParseFrameList(const char* list, size_t shown_frames, std::vector<size_t>& numbers);

}  // namespace endscreen
