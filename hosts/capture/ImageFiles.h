// Writing pictures to files: an animated GIF through giflib, single PNGs through libpng.
#pragma once

#include <string>
#include <vector>

#include "hosts/capture/Capture.h"
#include "hosts/headless/CheckedFile.h"

struct GifFileType;

namespace endscreen {

// An animated GIF that loops for ever, written a frame at a time through a CheckedFile: it takes
// its name only when Close succeeds. Every frame must have the
// size given to Open. A frame draws only the rectangle that changed since the frame before,
// with unchanged pixels transparent where the frame leaves a colour index free, and a frame
// that looks the same as the one before it lengthens that one's delay instead of being written.
class GifWriter {
 public:
  GifWriter() = default;
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;
  ~GifWriter();

  bool Open(const std::string& path, int width, int height);
  bool Add(const IndexedImage& image, int delay_cs);
  // Writes the last frame and closes the file, which then takes its name.
  bool Close();
  // Leaves the file unfinished and removes it.
  void Abandon() { file_.Abandon(); }
  // Why the last call failed.
  const std::string& Error() const { return error_; }
  // How many frames the file holds so far, counting the one held back.
  size_t FramesWritten() const { return frames_ + (have_pending_ ? 1 : 0); }

 private:
  bool WritePending();
  bool Fail(const std::string& what, int gif_error);

  static int WriteBytes(GifFileType* gif, const unsigned char* bytes, int length);

  GifFileType* gif_ = nullptr;
  CheckedFile file_;
  std::string path_;
  std::string error_;
  int width_ = 0;
  int height_ = 0;
  size_t frames_ = 0;
  std::vector<Rgb> global_colours_;
  std::vector<Rgb> canvas_;  // what a viewer shows once the frames so far are drawn
  IndexedImage pending_;     // the frame held back until the next one shows whether it changes
  std::vector<Rgb> pending_rgb_;
  int pending_delay_cs_ = 0;
  bool have_pending_ = false;
};

// A PNG of the picture with its colours as the PNG's palette into file, which is opened already,
// and committed; false with error set on failure.
bool WritePng(CheckedFile& file, const IndexedImage& image, std::string& error);
bool WritePng(const std::string& path, const IndexedImage& image, std::string& error);
// A PNG in full colour (8-bit red, green, blue), likewise.
bool WritePng(CheckedFile& file, const RgbImage& image, std::string& error);
bool WritePng(const std::string& path, const RgbImage& image, std::string& error);

}  // namespace endscreen
