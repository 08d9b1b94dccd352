// endscreen-window-probe: the end screen in a window, as `endscreen` runs it, with a record of
// what the window presented, for the end-to-end test and the measurement script.
//   --first-visible FILE  the first picture shown that holds a drawn frame, as a PPM image, and
//                         FILE.txt: frames written by then, drawable size, picture area, and how
//                         many pixels that were not black the window showed before it
//   --presents FILE       one line per present: steady-clock nanoseconds, frames written, what
//                         was shown (0 black, 1 the 320x200 display, 2 the text screen), the
//                         path that drew it, the drawable's size and the picture's area in it
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/Program.h"
#include "hosts/sdl/Window.h"
#include "hosts/sdl/WindowHost.h"

namespace {

class Recorder final : public endscreen::sdl::PresentObserver {
 public:
  std::string FirstVisiblePath;
  std::FILE* Presents = nullptr;

  bool WantsPixels(const Present& present) override {
    return present.PictureVisible && !present.TextScreen && !first_taken_ &&
           !FirstVisiblePath.empty();
  }

  void Pixels(const Present& present, const uint8_t* rgb, int pitch) override {
    if (present.FramesWritten == 0) {
      // The mode set's cleared frame: it must look like the blanked display, black.
      for (int y = 0; y < present.Height; ++y) {
        for (int x = 0; x < present.Width * 3; ++x) lit_before_ += rgb[y * pitch + x] != 0 ? 1 : 0;
      }
      return;
    }
    first_taken_ = true;
    if (std::FILE* image = std::fopen(FirstVisiblePath.c_str(), "wb")) {
      std::fprintf(image, "P6\n%d %d\n255\n", present.Width, present.Height);
      for (int y = 0; y < present.Height; ++y) {
        std::fwrite(rgb + y * pitch, 3, static_cast<size_t>(present.Width), image);
      }
      std::fclose(image);
    }
    if (std::FILE* facts = std::fopen((FirstVisiblePath + ".txt").c_str(), "w")) {
      std::fprintf(facts, "frames %u\nsize %d %d\npicture %d %d %d %d\nlit-before %ld\npath %s\n",
                   present.FramesWritten, present.Width, present.Height, present.Picture.X,
                   present.Picture.Y, present.Picture.Width, present.Picture.Height, lit_before_,
                   endscreen::sdl::NameOf(present.Path));
      std::fclose(facts);
    }
  }

  void Presented(const Present& present) override {
    if (Presents == nullptr) return;
    std::fprintf(Presents, "%lld %u %d %s %d %d %d %d %d %d\n",
                 static_cast<long long>(present.SteadyNanoseconds), present.FramesWritten,
                 !present.PictureVisible ? 0
                 : present.TextScreen    ? 2
                                         : 1,
                 endscreen::sdl::NameOf(present.Path), present.Width, present.Height,
                 present.Picture.X, present.Picture.Y, present.Picture.Width,
                 present.Picture.Height);
  }

 private:
  bool first_taken_ = false;
  long lit_before_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  static Recorder recorder;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--first-visible") == 0) {
      recorder.FirstVisiblePath = argv[i + 1];
    } else if (std::strcmp(argv[i], "--presents") == 0) {
      recorder.Presents = std::fopen(argv[i + 1], "w");
      // Line by line, so that a reader sees each present as it happens.
      if (recorder.Presents != nullptr) setvbuf(recorder.Presents, nullptr, _IOLBF, 0);
    } else {
      std::fprintf(stderr, "endscreen-window-probe: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  std::string missing;
  if (!endscreen::sdl::DisplayReachable(missing)) {
    std::fprintf(stderr, "endscreen-window-probe: %s\n", missing.c_str());
    return 1;
  }
  static endscreen::sdl::WindowHost host(&recorder);
  static endscreen::ProgramOnStandInBios program(host);
  program.Run();
}
