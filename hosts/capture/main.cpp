// endscreen-capture: runs the end screen on the headless host and writes what the display showed
// as an animated GIF, as PNG frames, and the final text screen as a PNG.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/capture/Capture.h"
#include "hosts/capture/ImageFiles.h"
#include "hosts/headless/HeadlessHost.h"
#include "hosts/headless/RunOptions.h"

namespace {

using endscreen::IndexedImage;

const std::string kUsage =
    std::string("usage: endscreen-capture [options]\n") + endscreen::kRunOptionsUsage +
    "  --gif FILE        the run as an animated GIF, as the display showed it\n"
    "  --gif-tick CS     the GIF's clock in centiseconds, 2 or more (default 2: 50 pictures a\n"
    "                    second, each the frame the 70 Hz display showed at that tick)\n"
    "  --text-seconds S  end the GIF with the final text screen held S seconds (default 0:\n"
    "                    none)\n"
    "  --png-frames DIR  DIR/frame-NNNNN.png for each shown frame chosen by --frames\n"
    "  --frames LIST     shown frames counted from 1: all (default) or a list such as 1,70-80\n"
    "  --text-png FILE   the final text screen as a PNG (9x16 cells, 720x400 at scale 1)\n"
    "  --scale N         whole-number scale, 1 to 8 (default 1)\n"
    "  --aspect          stretch to the 4:3 screen: 320x240 and 720x540 at scale 1\n"
    "  --quiet           no progress line on standard error\n" +
    endscreen::kRunOptionsDefaultKey;

[[noreturn]] void Refuse(const std::string& message) {
  std::fprintf(stderr, "endscreen-capture: %s\n", message.c_str());
  std::exit(2);
}

[[noreturn]] void FailWriting(const std::string& message) {
  std::fprintf(stderr, "\nendscreen-capture: %s\n", message.c_str());
  std::exit(1);
}

// "frame n of m" on standard error: one line rewritten in place on a terminal, a line for each
// tenth of the way elsewhere (a log would otherwise hold one line per frame).
class Progress {
 public:
  explicit Progress(bool quiet) : quiet_(quiet), terminal_(isatty(STDERR_FILENO) != 0) {}
  void Show(const char* what, size_t n, size_t m) {
    if (quiet_) return;
    if (terminal_) {
      std::fprintf(stderr, "\rendscreen-capture: %s %zu of %zu", what, n, m);
      if (n == m) std::fputc('\n', stderr);
    } else if (n == m || n * 10 / m != (n - 1) * 10 / m) {
      std::fprintf(stderr, "endscreen-capture: %s %zu of %zu\n", what, n, m);
    }
    std::fflush(stderr);
  }

 private:
  bool quiet_;
  bool terminal_;
};

}  // namespace

int main(int argc, char** argv) {
  endscreen::RunOptions options;
  std::string gif_path;
  std::string png_dir;
  std::string text_png;
  std::string frame_list = "all";
  unsigned long tick_cs = 2;
  unsigned long text_seconds = 0;
  endscreen::OutputSize size;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage.c_str(), stderr);
      return 0;
    }
    if (option == "--aspect") {
      size.FourThree = true;
      continue;
    }
    if (option == "--quiet") {
      quiet = true;
      continue;
    }
    if (i + 1 >= argc) Refuse("option " + option + " needs a value\n" + kUsage);
    const std::string value = argv[++i];
    std::string error;
    switch (endscreen::ParseRunOption(option, value, options, error)) {
      case endscreen::RunOptionResult::Taken:
        continue;
      case endscreen::RunOptionResult::Refused:
        Refuse(error);
      case endscreen::RunOptionResult::NotARunOption:
        break;
    }
    unsigned long n = 0;
    if (option == "--gif") {
      gif_path = value;
    } else if (option == "--gif-tick") {
      if (!endscreen::ParseNumber(value, 10, 100, tick_cs) || tick_cs < 2) {
        Refuse("--gif-tick wants centiseconds from 2 to 100 (browsers play less than 2 as 10)");
      }
    } else if (option == "--text-seconds") {
      if (!endscreen::ParseNumber(value, 10, 600, text_seconds)) {
        Refuse("--text-seconds wants whole seconds from 0 to 600");
      }
    } else if (option == "--png-frames") {
      png_dir = value;
    } else if (option == "--frames") {
      frame_list = value;
    } else if (option == "--text-png") {
      text_png = value;
    } else if (option == "--scale") {
      if (!endscreen::ParseNumber(value, 10, 8, n) || n < 1) Refuse("--scale wants 1 to 8");
      size.Scale = static_cast<int>(n);
    } else {
      Refuse("unknown option " + option + "\n" + kUsage);
    }
  }
  if (gif_path.empty() && png_dir.empty() && text_png.empty()) {
    Refuse("nothing to write: give --gif, --png-frames or --text-png\n" + kUsage);
  }
  endscreen::FinishRunOptions(options);
  options.Setup.KeepFrames = true;

  endscreen::HeadlessHost host(options.Setup);
  const endscreen::HeadlessRun run = host.Run();
  std::fwrite(run.StandardOutput.data(), 1, run.StandardOutput.size(), stdout);
  std::fflush(stdout);
  const std::vector<endscreen::ShownFrame>& shown = run.ShownFrames;
  const bool text_shown = run.Mode == endscreen::VideoMode::Text80x25 && !shown.empty();
  Progress progress(quiet);

  if (!gif_path.empty()) {
    if (shown.empty()) FailWriting("the run showed no frame: there is nothing to animate");
    const std::vector<endscreen::GifTiming> timings =
        endscreen::ChooseGifFrames(shown.size(), static_cast<int>(tick_cs));
    endscreen::GifWriter gif;
    if (!gif.Open(gif_path, size.GraphicsWidth(), size.GraphicsHeight())) FailWriting(gif.Error());
    const size_t total = timings.size() + (text_seconds > 0 && text_shown ? 1 : 0);
    for (size_t k = 0; k < timings.size(); ++k) {
      const endscreen::ShownFrame& frame = shown[timings[k].Shown];
      const IndexedImage image =
          endscreen::GraphicsImage(run.Frames[frame.Frame].data(), frame.Colours, size);
      if (!gif.Add(image, timings[k].DelayCs)) FailWriting(gif.Error());
      progress.Show("GIF frame", k + 1, total);
    }
    if (text_seconds > 0) {
      if (text_shown) {
        // The text screen filled the same screen as the graphics did, so it takes the same size.
        const IndexedImage text =
            endscreen::TextScreenImageFor(run.Text, size.GraphicsWidth(), size.GraphicsHeight());
        if (!gif.Add(text, static_cast<int>(text_seconds * 100))) FailWriting(gif.Error());
        progress.Show("GIF frame", total, total);
      } else {
        std::fputs("endscreen-capture: the run ended in graphics mode: no text screen to add\n",
                   stderr);
      }
    }
    if (!gif.Close()) FailWriting(gif.Error());
  }

  if (!png_dir.empty()) {
    std::vector<size_t> numbers;
    if (!endscreen::ParseFrameList(frame_list.c_str(), shown.size(), numbers)) {
      Refuse("--frames wants all or frames 1 to " + std::to_string(shown.size()) +
             " such as 1,70-80, not " + frame_list);
    }
    if (mkdir(png_dir.c_str(), 0777) != 0 && errno != EEXIST) {
      FailWriting("cannot make folder " + png_dir + ": " + std::strerror(errno));
    }
    for (size_t k = 0; k < numbers.size(); ++k) {
      const endscreen::ShownFrame& frame = shown[numbers[k] - 1];
      char name[32];
      std::snprintf(name, sizeof name, "/frame-%05zu.png", numbers[k]);
      std::string error;
      if (!endscreen::WritePng(
              png_dir + name,
              endscreen::GraphicsImage(run.Frames[frame.Frame].data(), frame.Colours, size),
              error)) {
        FailWriting(error);
      }
      progress.Show("PNG frame", k + 1, numbers.size());
    }
  }

  if (!text_png.empty()) {
    if (run.Mode != endscreen::VideoMode::Text80x25) {
      FailWriting("the run ended in graphics mode: no text screen to write");
    }
    std::string error;
    if (!endscreen::WritePng(
            text_png, endscreen::TextScreenImageFor(run.Text, size.TextWidth(), size.TextHeight()),
            error)) {
      FailWriting(error);
    }
  }
  return 0;
}
