// The capture's observer of a headless run: each frame, as the display shows it, is encoded into
// every output asked for (the GIF, the video, the PNG frames), and the outputs are ended once the
// run is over. A run of any length is captured in the same memory: only what the encoders need
// is kept.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "hosts/capture/Capture.h"
#include "hosts/capture/CaptureOptions.h"
#include "hosts/capture/ImageFiles.h"
#include "hosts/capture/VideoFile.h"
#include "hosts/headless/CheckedFile.h"
#include "hosts/headless/HeadlessHost.h"

namespace endscreen {

// "endscreen-capture: message" on standard error and status 2: the end of a capture that cannot
// go on. Temporaries still open are removed as the process ends.
[[noreturn]] void EndCapture(const std::string& message);

// The name of shown frame n (from 1) in the PNG frames' folder, with its leading slash; and
// whether a name in that folder is one of them.
std::string PngFrameName(size_t n);
bool IsPngFrameName(const std::string& name);

// "frame n of m" on standard error: one line rewritten in place on a terminal, a line for each
// tenth of the way elsewhere (a log would otherwise hold one line per frame).
class Progress {
 public:
  explicit Progress(bool quiet);
  void Show(const char* what, size_t n, size_t m);
  // Ends a line left open on a terminal, so that a message after it starts on its own.
  void Break();

 private:
  bool quiet_;
  bool terminal_;
  bool line_open_ = false;
};

class Capturer final : public HeadlessObserver {
 public:
  Capturer(const CaptureChoices& choices, size_t frames_to_show);

  // Opens every output before the run: one that cannot be written is refused before anything
  // runs.
  void Open();
  void FrameShown(uint32_t number, const uint8_t* pixels, const Palette& colours) override;
  // Ends every output once the run is over; text_screen is the final text screen, if the run
  // ended on one.
  void Finish(const TextCell* text_screen);
  // Abandons every output (their temporaries removed) and ends the capture with message.
  [[noreturn]] void Fail(const std::string& message);

 private:
  // With the monitor look the pictures are drawn by the shared unit: in full colour for the video
  // and the PNGs, as indices for the GIF.
  void CrtFrameShown(size_t shown, const uint8_t* pixels, const Palette& colours);
  void CrtFinish(const TextCell* text_screen);

  struct Held {
    size_t Shown = 0;
    IndexedImage Picture;
  };

  // The next free place in the ring of held GIF frames, for frame shown.
  IndexedImage& Hold(size_t shown);
  void DropHeld();
  void WriteSettledGifFrames();

  const CaptureChoices& choices_;
  GifClock clock_;
  Progress progress_;
  size_t frames_to_show_;
  size_t shown_ = 0;
  GraphicsImager imager_;
  CrtImager crt_;
  RgbImage rgb_picture_;  // the frame with the monitor look, in full colour
  // Storage reused from frame to frame, so that drawing a shown frame allocates nothing. The GIF
  // clock keeps at most three frames open (two, and the one it has just taken).
  IndexedImage picture_;
  std::array<Held, 3> held_;  // GIF frames whose delays are open, from held_first_ on
  size_t held_first_ = 0;
  size_t held_count_ = 0;
  GifWriter gif_;
  VideoWriter video_;
  CheckedFile text_png_;
};

}  // namespace endscreen
