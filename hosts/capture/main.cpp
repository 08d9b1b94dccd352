// endscreen-capture: runs the end screen on the headless host and writes what the display showed
// as an animated GIF, as a video, as PNG frames, and the final text screen as a PNG. Every picture
// is encoded as the display shows it, so a run of any length is captured in the same memory.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <type_traits>

#include "hosts/capture/Capture.h"
#include "hosts/capture/ImageFiles.h"
#include "hosts/capture/VideoFile.h"
#include "hosts/common/CommandLine.h"
#include "hosts/headless/CheckedFile.h"
#include "hosts/headless/HeadlessHost.h"
#include "hosts/headless/RunOptions.h"

namespace {

using endscreen::IndexedImage;

constexpr const char* kProgram = "endscreen-capture";

const std::string kAbout = std::string(endscreen::kRunOptionsDefaultKey) +
                           "\n"
                           "Exit status: 0 when everything was written; 1 when the run leaves "
                           "nothing to write\n"
                           "(no frame shown, or a text screen after a run that ended in graphics "
                           "mode); 2 for a\n"
                           "bad option or input, or a file that could not be written; 130, 143, "
                           "129 after\n"
                           "SIGINT, SIGTERM, SIGHUP.\n";

[[noreturn]] void Refuse(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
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
  endscreen::VideoSettings Video;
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
        imager_(choices.Size) {}

  // Opens every output before the run: one that cannot be written is refused before anything
  // runs.
  void Open() {
    const endscreen::OutputSize& size = choices_.Size;
    if (!choices_.GifPath.empty() &&
        !gif_.Open(choices_.GifPath, size.GraphicsWidth(), size.GraphicsHeight())) {
      Fail(gif_.Error());
    }
    if (!choices_.VideoPath.empty() && !video_.Open(choices_.VideoPath, size.GraphicsWidth(),
                                                    size.GraphicsHeight(), choices_.Video)) {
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

// The names the capture writes in the PNG frames' folder.
bool PngFolderFile(const std::string& name) {
  return name.size() > 10 && name.compare(0, 6, "frame-") == 0 &&
         name.compare(name.size() - 4, 4, ".png") == 0 &&
         name.find_first_not_of("0123456789", 6) == name.size() - 4;
}

}  // namespace

int main(int argc, char** argv) {
  endscreen::EndCleanlyOnSignals("endscreen-capture");
  endscreen::RunOptions options;
  Choices choices;
  std::string frame_list = "all";
  std::string pixel_format = "yuv420p";
  std::string crf;

  // Every option, once: the parser, the help and the checks come from this table. An option
  // added here is parsed, refused when malformed or repeated, and listed in --help.
  endscreen::CommandLine line(
      kProgram, "[options] {--gif FILE | --video FILE | --png-frames DIR | --text-png FILE}",
      kAbout);
  using Take = std::function<bool(const std::string&, std::string&)>;
  auto path = [](const char* option, std::string& into) -> Take {
    return [option, &into](const std::string& value, std::string& error) {
      into = value;
      return endscreen::NonEmptyPath(option, value, error);
    };
  };
  auto text = [](std::string& into) -> Take {
    return [&into](const std::string& value, std::string&) {
      into = value;
      return true;
    };
  };
  auto flag = [](bool& into) -> Take {
    return [&into](const std::string&, std::string&) { return into = true; };
  };
  // A whole number from low to high into `into`.
  auto number = [](unsigned long low, unsigned long high, const char* refusal, auto& into) -> Take {
    return [=, &into](const std::string& value, std::string& error) {
      unsigned long n = 0;
      if (!endscreen::ParseNumber(value, 10, high, n) || n < low) {
        error = std::string(refusal) + ", not '" + value + "'";
        return false;
      }
      into = static_cast<std::remove_reference_t<decltype(into)>>(n);
      return true;
    };
  };
  line.Heading("The run:");
  endscreen::AddRunOptions(line, options);
  line.Heading("What to write (at least one):");
  line.Add({"gif", "FILE", "the run as an animated GIF, as the display showed it",
            path("--gif", choices.GifPath)});
  line.Add({"gif-tick", "CS",
            "the GIF's clock in centiseconds, 2 or more (default 2: 50 pictures a\n"
            "second, each the frame the 70 Hz display showed at that tick)",
            number(2, 100,
                   "--gif-tick wants centiseconds from 2 to 100 (browsers play less than 2 as 10)",
                   choices.TickCs)});
  line.Add({"video", "FILE",
            "the run as a video at 70 frames a second, every frame shown: FILE.webm\n"
            "(VP9) or FILE.mp4 (H.264)",
            [&](const std::string& value, std::string& error) {
              if (!endscreen::NonEmptyPath("--video", value, error)) return false;
              if (!endscreen::VideoWriter::KnowsExtension(value)) {
                error =
                    "--video wants a file name ending in .webm (VP9) or .mp4 (H.264), not " + value;
                return false;
              }
              choices.VideoPath = value;
              return true;
            }});
  line.Add({"pixel-format", "FORMAT",
            "the video's chroma: yuv420p (default; every player takes it) or yuv444p\n"
            "(every pixel's own colour; fewer players take it)",
            text(pixel_format)});
  line.Add({"crf", "N",
            "the video's constant quality, lower is better: 0 to 51 for H.264 (default\n"
            "14 at 4:2:0, 12 at 4:4:4), 0 to 63 for VP9 (default 24)",
            text(crf)});
  line.Add(
      {"text-seconds", "S",
       "end the GIF and the video with the final text screen held S seconds\n"
       "(default 0: none)",
       number(0, 600, "--text-seconds wants whole seconds from 0 to 600", choices.TextSeconds)});
  line.Add({"png-frames", "DIR", "DIR/frame-NNNNN.png for each shown frame chosen by --frames",
            path("--png-frames", choices.PngFolder)});
  line.Add({"frames", "LIST",
            "shown frames counted from 1: all (default) or a list such as 1,70-80",
            text(frame_list)});
  line.Add({"text-png", "FILE", "the final text screen as a PNG (9x16 cells, 720x400 at scale 1)",
            path("--text-png", choices.TextPng)});
  line.Heading("How it looks:");
  line.Add({"scale", "N", "whole-number scale, 1 to 8 (default 1)",
            number(1, 8, "--scale wants 1 to 8", choices.Size.Scale)});
  line.Add({"aspect", nullptr, "stretch to the 4:3 screen: 320x240 and 720x540 at scale 1",
            flag(choices.Size.FourThree)});
  line.Add({"quiet", nullptr, "no progress line on standard error", flag(choices.Quiet)});
  int status = 0;
  if (!line.Parse(argc, argv, status)) return status;

  if (choices.GifPath.empty() && choices.VideoPath.empty() && choices.PngFolder.empty() &&
      choices.TextPng.empty()) {
    return line.Refuse("nothing to write: give --gif, --video, --png-frames or --text-png");
  }
  if (!choices.Frames.Parse(frame_list.c_str())) {
    return line.Refuse("--frames wants all or frame numbers from 1 such as 1,70-80, not " +
                       frame_list);
  }
  if (pixel_format != "yuv420p" && pixel_format != "yuv444p") {
    return line.Refuse("--pixel-format wants yuv420p or yuv444p, not '" + pixel_format + "'");
  }
  choices.Video.FullChroma = pixel_format == "yuv444p";
  if (!crf.empty()) {
    const int most = endscreen::VideoWriter::MaxCrf(choices.VideoPath);
    unsigned long n = 0;
    if (choices.VideoPath.empty()) return line.Refuse("--crf is for --video");
    if (!endscreen::ParseNumber(crf, 10, static_cast<unsigned long>(most), n)) {
      return line.Refuse("--crf wants 0 to " + std::to_string(most) + " for " +
                         (most == 63 ? "VP9" : "H.264") + ", not '" + crf + "'");
    }
    choices.Video.Crf = static_cast<int>(n);
  }
  endscreen::FinishRunOptions(options);
  endscreen::OutputNames names;
  if (!choices.GifPath.empty()) names.AddFile("--gif", choices.GifPath);
  if (!choices.VideoPath.empty()) names.AddFile("--video", choices.VideoPath);
  if (!choices.TextPng.empty()) names.AddFile("--text-png", choices.TextPng);
  if (!choices.PngFolder.empty()) names.AddFolder("--png-frames", choices.PngFolder, PngFolderFile);
  std::string clash;
  if (!names.Distinct(clash)) Refuse(clash);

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

  const bool text_held = choices.TextSeconds > 0 && ends_on_text;
  choices.Video.ExpectedFrames =
      frames_shown + (text_held ? choices.TextSeconds * endscreen::kDisplayHz : 0);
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
