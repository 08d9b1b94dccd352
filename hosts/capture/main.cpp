// endscreen-capture: runs the end screen on the headless host and writes what the display showed
// as an animated GIF, as a video, as PNG frames, and the final text screen as a PNG. Every picture
// is encoded as the display shows it, so a run of any length is captured in the same memory.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hosts/capture/Capture.h"
#include "hosts/capture/ImageFiles.h"
#include "hosts/capture/VideoFile.h"
#include "hosts/headless/CheckedFile.h"
#include "hosts/headless/HeadlessHost.h"
#include "hosts/headless/RunOptions.h"

namespace {

using endscreen::IndexedImage;

const std::string kUsage =
    std::string("usage: endscreen-capture [options]\n") + endscreen::kRunOptionsUsage +
    "  --gif FILE        the run as an animated GIF, as the display showed it\n"
    "  --gif-tick CS     the GIF's clock in centiseconds, 2 or more (default 2: 50 pictures a\n"
    "                    second, each the frame the 70 Hz display showed at that tick)\n"
    "  --video FILE      the run as a video at 70 frames a second, every frame shown: FILE.webm\n"
    "                    (VP9) or FILE.mp4 (H.264)\n"
    "  --text-seconds S  end the GIF and the video with the final text screen held S seconds\n"
    "                    (default 0: none)\n"
    "  --png-frames DIR  DIR/frame-NNNNN.png for each shown frame chosen by --frames\n"
    "  --frames LIST     shown frames counted from 1: all (default) or a list such as 1,70-80\n"
    "  --text-png FILE   the final text screen as a PNG (9x16 cells, 720x400 at scale 1)\n"
    "  --scale N         whole-number scale, 1 to 8 (default 1)\n"
    "  --aspect          stretch to the 4:3 screen: 320x240 and 720x540 at scale 1\n"
    "  --crt             as a VGA monitor showed it: 400 scanlines, with darker gaps between them\n"
    "                    once the picture is 800 or more pixels high (--scale 4)\n"
    "  --crt-soft        the same, with neighbouring pixels softened into each other (not for\n"
    "                    --gif: the mixtures are more colours than a GIF holds)\n"
    "  --quiet           no progress line on standard error\n"
    "  --version         print the version and end\n" +
    endscreen::kRunOptionsDefaultKey;

[[noreturn]] void Refuse(const std::string& message) {
  std::fprintf(stderr, "endscreen-capture: %s\n", message.c_str());
  std::exit(2);
}

// "frame n of m" on standard error: one line rewritten in place on a terminal, a line for each
// tenth of the way elsewhere (a log would otherwise hold one line per frame).
class Progress {
 public:
  explicit Progress(bool quiet) : quiet_(quiet), terminal_(isatty(STDERR_FILENO) != 0) {}
  void Show(const char* what, size_t n, size_t m) {
    if (quiet_ || m == 0) return;
    if (terminal_) {
      std::fprintf(stderr, "\rendscreen-capture: %s %zu of %zu", what, n, m);
      if (n == m) std::fputc('\n', stderr);
      line_open_ = n != m;
    } else if (n == m || n * 10 / m != (n - 1) * 10 / m) {
      std::fprintf(stderr, "endscreen-capture: %s %zu of %zu\n", what, n, m);
    }
    std::fflush(stderr);
  }
  // Ends a line left open on a terminal, so that a message after it starts on its own.
  void Break() {
    if (line_open_) std::fputc('\n', stderr);
    line_open_ = false;
  }

 private:
  bool quiet_;
  bool terminal_;
  bool line_open_ = false;
};

struct Choices {
  std::string GifPath;
  std::string VideoPath;
  std::string PngFolder;
  std::string TextPng;
  endscreen::FrameList Frames;
  int TickCs = 2;
  unsigned long TextSeconds = 0;
  endscreen::OutputSize Size;
  endscreen::CrtLook Crt;
  bool Quiet = false;
};

// Encodes each frame as the display shows it into every output asked for. Only what the
// encoders need is kept: the GIF's last pictures until their delays are known, the GIF's canvas,
// the video encoder's state.
class Capturer final : public endscreen::HeadlessObserver {
 public:
  Capturer(const Choices& choices, size_t frames_to_show)
      : choices_(choices),
        clock_(choices.TickCs),
        progress_(choices.Quiet),
        frames_to_show_(frames_to_show),
        imager_(choices.Size),
        crt_(choices.Crt, choices.Size.GraphicsWidth(), choices.Size.GraphicsHeight()) {}

  // Opens every output before the run: one that cannot be written is refused before anything
  // runs.
  void Open() {
    const endscreen::OutputSize& size = choices_.Size;
    if (!choices_.GifPath.empty() &&
        !gif_.Open(choices_.GifPath, size.GraphicsWidth(), size.GraphicsHeight())) {
      Fail(gif_.Error());
    }
    if (!choices_.VideoPath.empty() &&
        !video_.Open(choices_.VideoPath, size.GraphicsWidth(), size.GraphicsHeight())) {
      Fail(video_.Error());
    }
    std::string error;
    if (!choices_.PngFolder.empty() && !endscreen::PrepareOutputFolder(choices_.PngFolder, error)) {
      Fail(error);
    }
    if (!choices_.TextPng.empty() && !text_png_.Open(choices_.TextPng)) Fail(text_png_.Error());
  }

  void FrameShown(uint32_t number, const uint8_t* pixels,
                  const endscreen::Palette& colours) override {
    (void)number;
    const size_t shown = shown_++;
    if (choices_.Crt.On()) {
      CrtFrameShown(shown, pixels, colours);
      progress_.Show("frame", shown + 1, frames_to_show_);
      return;
    }
    // The frame is drawn once, into a held GIF frame when the GIF takes it, else into picture_.
    const IndexedImage* pictured = nullptr;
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
      char name[32];
      std::snprintf(name, sizeof name, "/frame-%05zu.png", shown + 1);
      std::string error;
      if (!endscreen::WritePng(choices_.PngFolder + name, picture(picture_), error)) Fail(error);
    }
    progress_.Show("frame", shown + 1, frames_to_show_);
  }

  // Ends every output once the run is over; text_screen is the final text screen, if the run
  // ended on one.
  void Finish(const endscreen::TextCell* text_screen) {
    const endscreen::OutputSize& size = choices_.Size;
    if (choices_.Crt.On()) {
      CrtFinish(text_screen);
      return;
    }
    const bool text_held = choices_.TextSeconds > 0 && text_screen != nullptr;
    IndexedImage text;
    if (text_held) {
      // The text screen filled the same screen as the graphics did, so it takes the same size.
      text =
          endscreen::TextScreenImageFor(text_screen, size.GraphicsWidth(), size.GraphicsHeight());
    }
    if (!choices_.GifPath.empty()) {
      clock_.Finish(shown_);
      WriteSettledGifFrames();
      if (text_held && !gif_.Add(text, static_cast<int>(choices_.TextSeconds * 100))) {
        Fail(gif_.Error());
      }
      if (!gif_.Close()) Fail(gif_.Error());
    }
    if (!choices_.VideoPath.empty()) {
      const size_t text_frames = text_held ? choices_.TextSeconds * endscreen::kDisplayHz : 0;
      for (size_t k = 0; k < text_frames; ++k) {
        if (!video_.Add(text)) Fail(video_.Error());
        progress_.Show("text screen frame", k + 1, text_frames);
      }
      if (!video_.Close()) Fail(video_.Error());
    }
    if (!choices_.TextPng.empty()) {
      std::string error;
      if (text_screen == nullptr) Fail("the run ended in graphics mode: no text screen to write");
      if (!endscreen::WritePng(
              text_png_,
              endscreen::TextScreenImageFor(text_screen, size.TextWidth(), size.TextHeight()),
              error)) {
        Fail(error);
      }
    }
  }

  [[noreturn]] void Fail(const std::string& message) {
    gif_.Abandon();
    video_.Abandon();
    text_png_.Abandon();
    progress_.Break();
    Refuse(message);
  }

 private:
  // With the monitor look the pictures are drawn by the shared unit: in full colour for the video
  // and the PNGs, as indices for the GIF.
  void CrtFrameShown(size_t shown, const uint8_t* pixels, const endscreen::Palette& colours) {
    if (!choices_.GifPath.empty()) {
      if (clock_.Takes(shown)) crt_.DrawIndexed(pixels, colours, Hold(shown));
      WriteSettledGifFrames();
    }
    const bool png = !choices_.PngFolder.empty() && choices_.Frames.Contains(shown + 1);
    if (choices_.VideoPath.empty() && !png) return;
    crt_.Draw(pixels, colours, rgb_picture_);
    if (!choices_.VideoPath.empty() && !video_.Add(rgb_picture_)) Fail(video_.Error());
    if (png) {
      char name[32];
      std::snprintf(name, sizeof name, "/frame-%05zu.png", shown + 1);
      std::string error;
      if (!endscreen::WritePng(choices_.PngFolder + name, rgb_picture_, error)) Fail(error);
    }
  }

  void CrtFinish(const endscreen::TextCell* text_screen) {
    const endscreen::OutputSize& size = choices_.Size;
    // The text screen in the adapter's 720 columns, or 640 where the output is a multiple of
    // that, as without the look; the unit puts its 400 rows on the 400 scanlines.
    const auto source = [&](int width) {
      return endscreen::TextScreenImage(text_screen, width % 640 == 0 ? 8 : 9);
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
      const size_t text_frames = text_held ? choices_.TextSeconds * endscreen::kDisplayHz : 0;
      if (text_frames > 0) crt_.Draw(source(size.GraphicsWidth()), rgb_picture_);
      for (size_t k = 0; k < text_frames; ++k) {
        if (!video_.Add(rgb_picture_)) Fail(video_.Error());
        progress_.Show("text screen frame", k + 1, text_frames);
      }
      if (!video_.Close()) Fail(video_.Error());
    }
    if (!choices_.TextPng.empty()) {
      if (text_screen == nullptr) Fail("the run ended in graphics mode: no text screen to write");
      endscreen::CrtImager imager(choices_.Crt, size.TextWidth(), size.TextHeight());
      endscreen::RgbImage text;
      imager.Draw(source(size.TextWidth()), text);
      std::string error;
      if (!endscreen::WritePng(text_png_, text, error)) Fail(error);
    }
  }

  struct Held {
    size_t Shown = 0;
    IndexedImage Picture;
  };

  // The next free place in the ring of held GIF frames, for frame shown.
  IndexedImage& Hold(size_t shown) {
    if (held_count_ == held_.size()) Fail("the GIF's clock kept more frames open than it holds");
    Held& slot = held_[(held_first_ + held_count_++) % held_.size()];
    slot.Shown = shown;
    return slot.Picture;
  }

  void DropHeld() {
    held_first_ = (held_first_ + 1) % held_.size();
    --held_count_;
  }

  void WriteSettledGifFrames() {
    endscreen::GifTiming timing;
    while (clock_.NextSettled(timing)) {
      while (held_count_ > 0 && held_[held_first_].Shown != timing.Shown) DropHeld();
      if (held_count_ == 0) Fail("the GIF's clock lost frame " + std::to_string(timing.Shown));
      if (!gif_.Add(held_[held_first_].Picture, timing.DelayCs)) Fail(gif_.Error());
      DropHeld();
    }
  }

  const Choices& choices_;
  endscreen::GifClock clock_;
  Progress progress_;
  size_t frames_to_show_;
  size_t shown_ = 0;
  endscreen::GraphicsImager imager_;
  endscreen::CrtImager crt_;
  endscreen::RgbImage rgb_picture_;  // the frame with the monitor look, in full colour
  // Storage reused from frame to frame, so that drawing a shown frame allocates nothing. The GIF
  // clock keeps at most three frames open (two, and the one it has just taken).
  IndexedImage picture_;
  std::array<Held, 3> held_;  // GIF frames whose delays are open, from held_first_ on
  size_t held_first_ = 0;
  size_t held_count_ = 0;
  endscreen::GifWriter gif_;
  endscreen::VideoWriter video_;
  endscreen::CheckedFile text_png_;
};

}  // namespace

int main(int argc, char** argv) {
  endscreen::RunOptions options;
  Choices choices;
  std::string frame_list = "all";
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    std::string error;
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage.c_str(), stderr);
      return 0;
    }
    if (option == "--version") {
      std::puts("endscreen-capture " ENDSCREEN_VERSION);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (option == "--crt" || option == "--crt-soft") {  // the monitor look
      if (!endscreen::GivenOnce(options, option, error)) Refuse(error);
      choices.Crt.Scanlines = true;
      choices.Crt.Soft = choices.Crt.Soft || option == "--crt-soft";
      continue;
    }
    if (option == "--aspect" || option == "--quiet") {
      if (!endscreen::GivenOnce(options, option, error)) Refuse(error);
      (option == "--aspect" ? choices.Size.FourThree : choices.Quiet) = true;
      continue;
    }
    const bool path = option == "--gif" || option == "--video" || option == "--png-frames" ||
                      option == "--text-png";
    const bool own = path || option == "--gif-tick" || option == "--text-seconds" ||
                     option == "--frames" || option == "--scale";
    if (!own && !endscreen::IsRunOption(option)) {
      Refuse("unknown option " + option + " (see --help)");
    }
    if (i + 1 >= argc) Refuse("option " + option + " needs a value (see --help)");
    const std::string value = argv[++i];
    if (!own) {
      if (endscreen::ParseRunOption(option, value, options, error) ==
          endscreen::RunOptionResult::Refused) {
        Refuse(error);
      }
      continue;
    }
    if (!endscreen::GivenOnce(options, option, error)) Refuse(error);
    if (path && !endscreen::NonEmptyPath(option, value, error)) Refuse(error);
    unsigned long n = 0;
    if (option == "--gif") {
      choices.GifPath = value;
    } else if (option == "--video") {
      if (!endscreen::VideoWriter::KnowsExtension(value)) {
        Refuse("--video wants a file name ending in .webm (VP9) or .mp4 (H.264), not " + value);
      }
      choices.VideoPath = value;
    } else if (option == "--gif-tick") {
      if (!endscreen::ParseNumber(value, 10, 100, n) || n < 2) {
        Refuse("--gif-tick wants centiseconds from 2 to 100 (browsers play less than 2 as 10)");
      }
      choices.TickCs = static_cast<int>(n);
    } else if (option == "--text-seconds") {
      if (!endscreen::ParseNumber(value, 10, 600, choices.TextSeconds)) {
        Refuse("--text-seconds wants whole seconds from 0 to 600");
      }
    } else if (option == "--png-frames") {
      choices.PngFolder = value;
    } else if (option == "--frames") {
      frame_list = value;
    } else if (option == "--text-png") {
      choices.TextPng = value;
    } else {  // --scale
      if (!endscreen::ParseNumber(value, 10, 8, n) || n < 1) Refuse("--scale wants 1 to 8");
      choices.Size.Scale = static_cast<int>(n);
    }
  }
  if (choices.GifPath.empty() && choices.VideoPath.empty() && choices.PngFolder.empty() &&
      choices.TextPng.empty()) {
    Refuse("nothing to write: give --gif, --video, --png-frames or --text-png (see --help)");
  }
  if (choices.Crt.Soft && !choices.GifPath.empty()) {
    Refuse(
        "--crt-soft mixes neighbouring colours into more than the 256 a GIF holds: give --crt "
        "for the GIF, or --crt-soft with --video or --png-frames");
  }
  if (!choices.Frames.Parse(frame_list.c_str())) {
    Refuse("--frames wants all or frame numbers from 1 such as 1,70-80, not " + frame_list);
  }
  endscreen::FinishRunOptions(options);

  // The run is the same every time: a first pass, with nothing kept, tells how many frames it
  // shows and how it ends, so that everything can be checked before a file is written.
  endscreen::HeadlessRun outline;
  {
    endscreen::HeadlessHost host(options.Setup);
    outline = host.Run();
  }
  const size_t frames_shown = outline.FramesShown;
  const bool ends_on_text = outline.Mode == endscreen::VideoMode::Text80x25 && frames_shown > 0;
  if (!choices.PngFolder.empty() && choices.Frames.Last() > frames_shown) {
    Refuse("--frames wants all or frames 1 to " + std::to_string(frames_shown) +
           " such as 1,70-80, not " + frame_list);
  }
  if ((!choices.GifPath.empty() || !choices.VideoPath.empty()) && frames_shown == 0) {
    std::fputs("endscreen-capture: the run showed no frame: there is nothing to animate\n", stderr);
    return 1;
  }
  if (!choices.TextPng.empty() && outline.Mode != endscreen::VideoMode::Text80x25) {
    std::fputs("endscreen-capture: the run ended in graphics mode: no text screen to write\n",
               stderr);
    return 1;
  }
  if (choices.TextSeconds > 0 && !ends_on_text && !choices.Quiet &&
      (!choices.GifPath.empty() || !choices.VideoPath.empty())) {
    std::fputs("endscreen-capture: the run ended in graphics mode: no text screen to add\n",
               stderr);
  }

  Capturer capturer(choices, frames_shown);
  capturer.Open();
  options.Setup.Observer = &capturer;
  endscreen::HeadlessHost host(options.Setup);
  const endscreen::HeadlessRun run = host.Run();
  std::fwrite(run.StandardOutput.data(), 1, run.StandardOutput.size(), stdout);
  std::fflush(stdout);
  capturer.Finish(run.Mode == endscreen::VideoMode::Text80x25 ? run.Text : nullptr);
  return 0;
}
