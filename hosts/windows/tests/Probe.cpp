// endscreen-probe.exe: endscreen.exe with a record of what its window showed, for the tests.
//   --presents FILE       one line per picture drawn into the window: frames written, what was
//                         shown (0 black, 1 the 320x200 display, 2 the text screen), the client
//                         area's size, the picture's area in it, and when (steady nanoseconds)
//   --hold-first SECONDS  the first picture that holds a drawn frame stays in the window this long
//                         (repainted as asked, the run waiting), so that it can be looked at
//   --keys FILE           the keystroke each key press made, in hex, one a line
//   --heap BYTES          the program's heap holds no more than this (a machine short of memory)
// The files have Unix line ends, for the tests that read them.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/Program.h"
#include "hosts/windows/WindowsHost.h"

namespace {

class Recorder final : public endscreen::windows::HostObserver {
 public:
  std::FILE* Presents = nullptr;
  std::FILE* Keys = nullptr;
  int HoldSeconds = 0;
  endscreen::windows::WindowsHost* Host = nullptr;

  void Presented(const Present& present) override {
    const int kind = !present.PictureVisible ? 0 : present.TextScreen ? 2 : 1;
    if (Presents != nullptr) {
      LARGE_INTEGER now, frequency;
      QueryPerformanceCounter(&now);
      QueryPerformanceFrequency(&frequency);
      const long long nanoseconds =
          now.QuadPart / frequency.QuadPart * 1'000'000'000LL +
          now.QuadPart % frequency.QuadPart * 1'000'000'000LL / frequency.QuadPart;
      std::fprintf(Presents, "%u %d %d %d %d %d %d %d %lld\n", present.FramesWritten, kind,
                   present.Width, present.Height, present.Picture.X, present.Picture.Y,
                   present.Picture.Width, present.Picture.Height, nanoseconds);
      std::fflush(Presents);
    }
    if (kind == 1 && present.FramesWritten > 0 && !held_ && HoldSeconds > 0) {
      held_ = true;
      if (Presents != nullptr) {
        std::fprintf(Presents, "holding\n");
        std::fflush(Presents);
      }
      Host->HoldPicture(int64_t{HoldSeconds} * 1'000'000'000);
    }
  }

  void KeyTyped(endscreen::KeystrokeWord word) override {
    if (Keys == nullptr) return;
    std::fprintf(Keys, "%04X\n", word);
    std::fflush(Keys);
  }

 private:
  bool held_ = false;
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  static Recorder recorder;
  uint32_t heap = UINT32_MAX;
  for (int i = 1; i + 1 < __argc; i += 2) {
    if (std::strcmp(__argv[i], "--presents") == 0) {
      recorder.Presents = std::fopen(__argv[i + 1], "wb");
    } else if (std::strcmp(__argv[i], "--hold-first") == 0) {
      recorder.HoldSeconds = std::atoi(__argv[i + 1]);
    } else if (std::strcmp(__argv[i], "--keys") == 0) {
      recorder.Keys = std::fopen(__argv[i + 1], "wb");
    } else if (std::strcmp(__argv[i], "--heap") == 0) {
      heap = static_cast<uint32_t>(std::strtoul(__argv[i + 1], nullptr, 10));
    }
  }
  static endscreen::windows::WindowsHost host(instance, &recorder);
  recorder.Host = &host;
  host.LimitMemory(heap);
  static endscreen::ProgramOnStandInBios program(host);
  program.Run();
}
