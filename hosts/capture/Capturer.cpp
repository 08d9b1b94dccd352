/*
 * Feeds the frames of a headless run to the GIF, the video and the PNG files, then ends those
 * outputs. Open comes first, FrameShown follows for the shown frames, and Finish closes what was
 * opened. A picture is drawn when some output needs it and is shared between outputs where their
 * format allows. GIF frames wait in a small ring until the GIF clock knows their delays, and
 * WriteSettledGifFrames moves them on to the writer. Errors go through Fail, which abandons the
 * outputs and ends the process.
 */
#include "hosts/capture/Capturer.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace endscreen {

// std::exit does not destroy the automatic objects of the calling functions, so their destructors
// cannot be relied on for cleaning up. Capturer::Fail therefore abandons its outputs before it
// calls this.
void EndCapture(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kCaptureProgram, message.c_str());
  std::exit(2);
}

// Five digits are a minimum width: 7 gives /frame-00007.png and 123456 gives /frame-123456.png.
// The buffer fits a 20-digit number exactly: 7 characters before it, 4 after it and the closing
// zero make 32.
std::string PngFrameName(size_t n) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%05zu.png", n);
  return name;
}

// The prefix and the suffix take 10 characters, so a longer name has something between them. The
// digits must then run right up to the dot: in frame-12a.png the first other character is at 8,
// not at 9, so the name is refused. Names are given without the slash that PngFrameName adds.
bool IsPngFrameName(const std::string& name) {
  return name.size() > 10 && name.compare(0, 6, "frame-") == 0 &&
         name.compare(name.size() - 4, 4, ".png") == 0 &&
         name.find_first_not_of("0123456789", 6) == name.size() - 4;
}

// ---- Progress

Progress::Progress(bool quiet) : quiet_(quiet), terminal_(isatty(STDERR_FILENO) != 0) {}

// Expects n to count from 1, since n - 1 is taken on an unsigned value. A total of zero shows
// nothing, which also keeps the divisions below valid.
void Progress::Show(const char* what, size_t n, size_t m) {
  if (quiet_ || m == 0) return;
  // Off a terminal, a line is written when the whole tenths change. With m = 200, frame 20 goes
  // from 190 * 10 / 200... that is, from tenth 0 to tenth 1, and is shown; frame 21 stays in tenth
  // 1 and is not.
  if (terminal_) {
    std::fprintf(stderr, "\r%s: %s %zu of %zu", kCaptureProgram, what, n, m);
    if (n == m) std::fputc('\n', stderr);
    line_open_ = n != m;
  } else if (n == m || n * 10 / m != (n - 1) * 10 / m) {
    std::fprintf(stderr, "%s: %s %zu of %zu\n", kCaptureProgram, what, n, m);
  }
  std::fflush(stderr);
}

void Progress::Break() {
  if (line_open_) std::fputc('\n', stderr);
  line_open_ = false;
}

// ---- Capturer

Capturer::Capturer(const CaptureChoices& choices, size_t frames_to_show)
    : choices_(choices),
      clock_(choices.TickCs),
      progress_(choices.Quiet),
      frames_to_show_(frames_to_show),
      imager_(choices.Size),
      crt_(choices.Crt, choices.Size.GraphicsWidth(), choices.Size.GraphicsHeight()) {}

// Outputs opened before a failing one are abandoned by Fail. The text PNG is opened here although
// it is written in Finish, while the numbered PNG files are opened one at a time as their frames
// come.
void Capturer::Open() {
  const OutputSize& size = choices_.Size;
  if (!choices_.GifPath.empty() &&
      !gif_.Open(choices_.GifPath, size.GraphicsWidth(), size.GraphicsHeight())) {
    Fail(gif_.Error());
  }
  if (!choices_.VideoPath.empty() && !video_.Open(choices_.VideoPath, size.GraphicsWidth(),
                                                  size.GraphicsHeight(), choices_.Video)) {
    Fail(video_.Error());
  }
  std::string error;
  if (!choices_.PngFolder.empty() && !PrepareOutputFolder(choices_.PngFolder, error)) Fail(error);
  if (!choices_.TextPng.empty() && !text_png_.Open(choices_.TextPng)) Fail(text_png_.Error());
}

void Capturer::FrameShown(uint32_t number, const uint8_t* pixels, const Palette& colours) {
  (void)number;
  // The index counts from 0 for the GIF clock; the frame list, the file names and the progress
  // line use shown + 1. The number passed by the host plays no part.
  const size_t shown = shown_++;
  if (choices_.Crt.On()) {
    CrtFrameShown(shown, pixels, colours);
    progress_.Show("frame", shown + 1, frames_to_show_);
    return;
  }
  // The frame is drawn once, into a held GIF frame when the GIF takes it, else into picture_.
  const IndexedImage* pictured = nullptr;
  // The first caller decides where the picture is drawn, and later callers get that same picture
  // whatever storage they offer. When the GIF took the frame, the video reads it from the held
  // slot. That slot may already have been dropped, but dropping moves indices and leaves the
  // pixels in place until the next Hold.
  auto picture = [&](IndexedImage& into) -> const IndexedImage& {
    if (pictured == nullptr) {
      imager_.Draw(pixels, colours, into);
      pictured = &into;
    }
    return *pictured;
  };
  if (!choices_.GifPath.empty()) {
    if (clock_.Takes(shown)) picture(Hold(shown));
    WriteSettledGifFrames();
  }
  if (!choices_.VideoPath.empty() && !video_.Add(picture(picture_))) Fail(video_.Error());
  if (!choices_.PngFolder.empty() && choices_.Frames.Contains(shown + 1)) {
    std::string error;
    if (!WritePng(choices_.PngFolder + PngFrameName(shown + 1), picture(picture_), error)) {
      Fail(error);
    }
  }
  progress_.Show("frame", shown + 1, frames_to_show_);
}

void Capturer::Finish(const TextCell* text_screen) {
  const OutputSize& size = choices_.Size;
  if (choices_.Crt.On()) {
    CrtFinish(text_screen);
    return;
  }
  const bool text_held = choices_.TextSeconds > 0 && text_screen != nullptr;
  IndexedImage text;
  // The GIF writer refuses a picture whose size differs from the one it was opened with, so the
  // text has to match the graphics.
  if (text_held) {
    // The text screen filled the same screen as the graphics did, so it takes the same size.
    text = TextScreenImageFor(text_screen, size.GraphicsWidth(), size.GraphicsHeight());
  }
  if (!choices_.GifPath.empty()) {
    // The clock must learn the total before the last frames are collected, and they must be
    // written before the text screen is added after them.
    clock_.Finish(shown_);
    WriteSettledGifFrames();
    // Seconds become centiseconds: 3 gives 300. The option's limit of 600 gives 60000, which still
    // fits a GIF delay.
    if (text_held && !gif_.Add(text, static_cast<int>(choices_.TextSeconds * 100))) {
      Fail(gif_.Error());
    }
    if (!gif_.Close()) Fail(gif_.Error());
  }
  if (!choices_.VideoPath.empty()) {
    const size_t text_frames = text_held ? choices_.TextSeconds * kDisplayHz : 0;
    for (size_t k = 0; k < text_frames; ++k) {
      if (!video_.Add(text)) Fail(video_.Error());
      progress_.Show("text screen frame", k + 1, text_frames);
    }
    if (!video_.Close()) Fail(video_.Error());
  }
  if (!choices_.TextPng.empty()) {
    std::string error;
    if (text_screen == nullptr) Fail("the run ended in graphics mode: no text screen to write");
    if (!WritePng(text_png_, TextScreenImageFor(text_screen, size.TextWidth(), size.TextHeight()),
                  error)) {
      Fail(error);
    }
  }
}

// The outputs are abandoned first because EndCapture does not return. Break comes just before it
// so that the message does not run on from an unfinished progress line.
void Capturer::Fail(const std::string& message) {
  gif_.Abandon();
  video_.Abandon();
  text_png_.Abandon();
  progress_.Break();
  EndCapture(message);
}

void Capturer::CrtFrameShown(size_t shown, const uint8_t* pixels, const Palette& colours) {
  if (!choices_.GifPath.empty()) {
    if (clock_.Takes(shown)) crt_.DrawIndexed(pixels, colours, Hold(shown));
    WriteSettledGifFrames();
  }
  const bool png = !choices_.PngFolder.empty() && choices_.Frames.Contains(shown + 1);
  // When the GIF is the sole taker of this frame, the full-colour drawing is skipped. Otherwise
  // one drawing serves both the video and the PNG.
  if (choices_.VideoPath.empty() && !png) return;
  crt_.Draw(pixels, colours, rgb_picture_);
  if (!choices_.VideoPath.empty() && !video_.Add(rgb_picture_)) Fail(video_.Error());
  if (png) {
    std::string error;
    if (!WritePng(choices_.PngFolder + PngFrameName(shown + 1), rgb_picture_, error)) Fail(error);
  }
}

void Capturer::CrtFinish(const TextCell* text_screen) {
  const OutputSize& size = choices_.Size;
  // The text screen in the adapter's 720 columns, or 640 where the output is a multiple of
  // that, as without the look; the unit puts its 400 rows on the 400 scanlines.
  const auto source = [&](int width) {
    // Eighty columns of 8 pixels make 640 and of 9 make 720, so a width of 1280 takes 8-pixel
    // cells and 1440 takes 9-pixel ones. The callers below make sure that text_screen is not null.
    return TextScreenImage(text_screen, width % 640 == 0 ? 8 : 9);
  };
  const bool text_held = choices_.TextSeconds > 0 && text_screen != nullptr;
  if (!choices_.GifPath.empty()) {
    clock_.Finish(shown_);
    WriteSettledGifFrames();
    if (text_held) {
      IndexedImage text;
      crt_.DrawIndexed(source(size.GraphicsWidth()), text);
      if (!gif_.Add(text, static_cast<int>(choices_.TextSeconds * 100))) Fail(gif_.Error());
    }
    if (!gif_.Close()) Fail(gif_.Error());
  }
  if (!choices_.VideoPath.empty()) {
    const size_t text_frames = text_held ? choices_.TextSeconds * kDisplayHz : 0;
    // Drawn once, then added again for the whole hold. Reusing rgb_picture_ is fine here, as no
    // more frames of the run need it.
    if (text_frames > 0) crt_.Draw(source(size.GraphicsWidth()), rgb_picture_);
    for (size_t k = 0; k < text_frames; ++k) {
      if (!video_.Add(rgb_picture_)) Fail(video_.Error());
      progress_.Show("text screen frame", k + 1, text_frames);
    }
    if (!video_.Close()) Fail(video_.Error());
  }
  if (!choices_.TextPng.empty()) {
    if (text_screen == nullptr) Fail("the run ended in graphics mode: no text screen to write");
    // crt_ was built for the graphics size, so the text PNG, which has its own size, needs a
    // separate imager.
    CrtImager imager(choices_.Crt, size.TextWidth(), size.TextHeight());
    RgbImage text;
    imager.Draw(source(size.TextWidth()), text);
    std::string error;
    if (!WritePng(text_png_, text, error)) Fail(error);
  }
}

// The free slot follows the held ones and wraps round: with three slots, the first at 2 and one
// held, the next is (2 + 1) % 3 = 0. The caller must draw into the returned picture, which still
// has its former contents.
IndexedImage& Capturer::Hold(size_t shown) {
  if (held_count_ == held_.size()) Fail("the GIF's clock kept more frames open than it holds");
  Held& slot = held_[(held_first_ + held_count_++) % held_.size()];
  slot.Shown = shown;
  return slot.Picture;
}

void Capturer::DropHeld() {
  held_first_ = (held_first_ + 1) % held_.size();
  --held_count_;
}

// Matches settled frames to held ones by their shown index. Held frames ahead of the match got no
// delay of their own and are dropped: with 4 and 5 held and 5 settled, 4 goes unwritten. Both
// sides must therefore keep the order in which the frames were shown.
void Capturer::WriteSettledGifFrames() {
  GifTiming timing;
  while (clock_.NextSettled(timing)) {
    while (held_count_ > 0 && held_[held_first_].Shown != timing.Shown) DropHeld();
    if (held_count_ == 0) Fail("the GIF's clock lost frame " + std::to_string(timing.Shown));
    if (!gif_.Add(held_[held_first_].Picture, timing.DelayCs)) Fail(gif_.Error());
    DropHeld();
  }
}

}  // namespace endscreen
