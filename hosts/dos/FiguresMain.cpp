// FIGURES.EXE: the frame and each of its steps under the BIOS clock, for dos-figures. The same
// core and host as ENDSCRN.EXE, the same three heap buffers, the built-in picture; each step runs
// a fixed number of times from the first tick of the clock after the one before, and standard
// output gets one line a step: its name, the count and the clock ticks it took.
#include <stdint.h>

#include "hosts/dos/DosHost.h"
#include "hosts/dos/DosMachine.h"
#include "video/PictureResource.h"
#include "wave/FramePipeline.h"

namespace endscreen {
namespace {

// The BIOS's tick count at 0040:006Ch, 18.2 a second, which the timer interrupt raises.
uint32_t Ticks() { return *static_cast<volatile const uint32_t*>(PointerToLinear(0x46C)); }

void WriteLine(DosHost& host, const char* name, uint32_t count, uint32_t ticks) {
  char line[48];
  int at = 0;
  while (*name != 0) line[at++] = *name++;
  const uint32_t values[] = {count, ticks};
  for (uint32_t value : values) {
    line[at++] = ' ';
    char digits[10];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n > 0) line[at++] = digits[--n];
  }
  line[at++] = '\r';
  line[at++] = '\n';
  host.WriteStandardOutput(line, static_cast<uint32_t>(at));
}

template <typename Step>
void Measure(DosHost& host, const char* name, uint32_t count, Step step) {
  const uint32_t before = Ticks();
  while (Ticks() == before) {
  }
  const uint32_t start = Ticks();
  for (uint32_t k = 0; k < count; ++k) step();
  WriteLine(host, name, count, Ticks() - start);
}

}  // namespace
}  // namespace endscreen

extern "C" void dos_main() {
  using namespace endscreen;
  DosHost host;
  FrameState state{};
  FrameBuffer* buffers[3];
  for (FrameBuffer*& buffer : buffers) {
    buffer = static_cast<FrameBuffer*>(host.AllocateMemory(sizeof(FrameBuffer)));
    if (buffer == nullptr) host.EndProcess(203);
  }
  __builtin_memcpy(buffers[0]->Pixels, StoredPicture.Pixels, kFrameBytes);
  state.PictureSource = buffers[0];
  state.TargetBuffer = buffers[1];
  state.SourceBuffer = buffers[2];
  state.Screen = &host.DisplayFrame();
  state.RowPhaseStep = 10;
  state.ColumnPhaseStep = 12;
  WavePhases phases{};
  FramePipeline pipeline(state, phases, host);
  host.SetVideoMode(VideoMode::Graphics320x200);
  // Counts that take a few seconds each at 20,000 cycles a millisecond.
  Measure(host, "frame", 500, [&] { pipeline.RenderFrame(); });
  Measure(host, "rows", 2000, [&] { pipeline.RowWavePass(); });
  Measure(host, "columns", 600, [&] { pipeline.ColumnWavePass(); });
  Measure(host, "copy", 4000, [&] { CopyBuffer(*state.TargetBuffer, *state.Screen); });
  host.SetVideoMode(VideoMode::Text80x25);
  host.EndProcess(0);
}
