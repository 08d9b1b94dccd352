// What one frame costs, and what each of its steps costs, beside seven whole-buffer moves of 64,000
// bytes (what the seven steps of the reference frame would cost if both passes were as cheap as a
// move) and one (the copy to the screen that every frame makes). All four buffers sit in cache, so
// a move is the speed at which this machine moves bytes it already holds. At the end of the run
// the reporter prints RenderFrame as a multiple of both, each from the fastest of its runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/Host.h"
#include "wave/ColumnWords.h"
#include "wave/FramePipeline.h"
#include "wave/ReferencePasses.h"

namespace endscreen {
namespace {

// A display that shows nothing, so that the figures are the pipeline's alone.
class SilentHost final : public Host {
 public:
  void SetVideoMode(VideoMode) override {}
  void SetDisplayShown(bool) override {}
  void SetColours(uint16_t, uint16_t, const uint8_t*) override {}
  FrameBuffer& DisplayFrame() override { return frame_; }
  void DisplayFrameWritten() override { benchmark::ClobberMemory(); }
  TextCell* TextCells() override { return cells_; }
  TextPosition TextCursor() override { return {}; }
  void SetTextCursor(TextPosition) override {}
  void TextWritten() override {}
  bool KeystrokeWaiting() override { return false; }
  KeystrokeWord TakeKeystroke() override { return 0; }
  void HookBreak(Hook) override {}
  void HookInterrupt(Hook) override {}
  void* AllocateMemory(uint32_t) override { return nullptr; }
  void WriteStandardOutput(const char*, uint32_t) override {}
  [[noreturn]] void EndProcess(uint8_t) override { __builtin_trap(); }

 private:
  FrameBuffer frame_{};
  TextCell cells_[kTextCells]{};
};

// The frame state as the driver sets it up for the display loop, with a picture in which every
// pixel differs from its neighbours.
struct Frame {
  Frame() {
    for (int i = 0; i < kFrameBytes; ++i) {
      const int x = i % kFrameColumns;
      const int y = i / kFrameColumns;
      picture->Pixels[i] = static_cast<uint8_t>(1 + (x * 7 + y * 13) % 255);
    }
    state.PictureSource = picture.get();
    state.TargetBuffer = target.get();
    state.SourceBuffer = source.get();
    state.Screen = &host->DisplayFrame();
    state.RowPhaseStep = 10;
    state.ColumnPhaseStep = 12;
    pipeline.RenderFrame();
  }
  std::unique_ptr<SilentHost> host = std::make_unique<SilentHost>();
  std::unique_ptr<FrameBuffer> picture = std::make_unique<FrameBuffer>();
  std::unique_ptr<FrameBuffer> target = std::make_unique<FrameBuffer>();
  std::unique_ptr<FrameBuffer> source = std::make_unique<FrameBuffer>();
  FrameState state{};
  WavePhases phases{};
  FramePipeline pipeline{state, phases, *host};
};

void SetBytes(benchmark::State& state, int64_t moves) {
  state.SetBytesProcessed(state.iterations() * moves * kFrameBytes);
}

void BM_RenderFrame(benchmark::State& state) {
  Frame frame;
  for (auto _ : state) {
    frame.pipeline.RenderFrame();
    benchmark::ClobberMemory();
  }
  SetBytes(state, 7);
}

// The floor: seven plain memcpy calls over the same four buffers.
void BM_SevenWholeBufferMoves(benchmark::State& state) {
  Frame frame;
  uint8_t* picture = frame.picture->Pixels;
  uint8_t* source = frame.source->Pixels;
  uint8_t* target = frame.target->Pixels;
  uint8_t* screen = frame.state.Screen->Pixels;
  for (auto _ : state) {
    benchmark::DoNotOptimize(picture);
    std::memcpy(source, picture, kFrameBytes);
    std::memcpy(target, source, kFrameBytes);
    std::memcpy(source, target, kFrameBytes);
    std::memcpy(target, picture, kFrameBytes);
    std::memcpy(source, target, kFrameBytes);
    std::memcpy(target, source, kFrameBytes);
    std::memcpy(screen, target, kFrameBytes);
    benchmark::ClobberMemory();
  }
  SetBytes(state, 7);
}

void BM_OneWholeBufferMove(benchmark::State& state) {
  Frame frame;
  uint8_t* target = frame.target->Pixels;
  uint8_t* screen = frame.state.Screen->Pixels;
  for (auto _ : state) {
    benchmark::DoNotOptimize(target);
    std::memcpy(screen, target, kFrameBytes);
    benchmark::ClobberMemory();
  }
  SetBytes(state, 1);
}

// The frame's three steps: the rows from the picture into SourceBuffer, the columns from there
// into TargetBuffer (each pass as RenderFrame runs it, between two buffers), the copy to Screen.
void BM_RowWavePass(benchmark::State& state) {
  Frame frame;
  for (auto _ : state) {
    frame.pipeline.RowWavePass();
    benchmark::ClobberMemory();
  }
  SetBytes(state, 1);
}

void BM_ColumnWavePass(benchmark::State& state) {
  Frame frame;
  for (auto _ : state) {
    frame.pipeline.ColumnWavePass();
    benchmark::ClobberMemory();
  }
  SetBytes(state, 1);
}

// Each word size of the column pass on its own, whichever the program picks: the phase moves on
// as in a run, so that steep and flat stretches of the wave take their turns.
template <void (*Shift)(const uint8_t*, uint8_t*, uint8_t)>
void BM_ColumnWords(benchmark::State& state) {
  Frame frame;
  uint8_t phase = 0;
  for (auto _ : state) {
    Shift(frame.source->Pixels, frame.target->Pixels, phase);
    phase = static_cast<uint8_t>(phase - 12);
    benchmark::ClobberMemory();
  }
  SetBytes(state, 1);
}

void BM_CopyTargetToScreen(benchmark::State& state) {
  Frame frame;
  for (auto _ : state) {
    CopyBuffer(*frame.state.TargetBuffer, *frame.state.Screen);
    benchmark::ClobberMemory();
  }
  SetBytes(state, 1);
}

// The seven steps with the byte-at-a-time passes: the frame as its rule states it.
void BM_ReferenceRenderFrame(benchmark::State& state) {
  Frame frame;
  for (auto _ : state) {
    ReferenceRenderFrame(frame.state, frame.phases);
    benchmark::ClobberMemory();
  }
  SetBytes(state, 7);
}

// The same two passes a byte at a time, as their rule states them: what the shaping gains.
void BM_ReferenceRowPass(benchmark::State& state) {
  Frame frame;
  for (auto _ : state) {
    ReferenceRowPass(*frame.state.SourceBuffer, *frame.state.TargetBuffer, 0, 10);
    benchmark::ClobberMemory();
  }
  SetBytes(state, 1);
}

void BM_ReferenceColumnPass(benchmark::State& state) {
  Frame frame;
  for (auto _ : state) {
    ReferenceColumnPass(*frame.state.SourceBuffer, *frame.state.TargetBuffer, 0, 12);
    benchmark::ClobberMemory();
  }
  SetBytes(state, 1);
}

// Each also reports the fastest of its repetitions, the one least disturbed by anything else on
// the machine.
double Fastest(const std::vector<double>& times) {
  double fastest = times.front();
  for (double t : times) fastest = t < fastest ? t : fastest;
  return fastest;
}

BENCHMARK(BM_RenderFrame)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_SevenWholeBufferMoves)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_OneWholeBufferMove)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_RowWavePass)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_ColumnWavePass)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_CopyTargetToScreen)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_ColumnWords<ShiftColumnWords4>)
    ->Name("BM_ColumnWords4")
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_ColumnWords<ShiftColumnWords16>)
    ->Name("BM_ColumnWords16")
    ->ComputeStatistics("min", Fastest);
#ifdef ENDSCREEN_BENCH_AVX2
// Registered only where the processor has AVX2: the benchmark's main asks before it runs them.
void RegisterAvx2() {
  if (__builtin_cpu_supports("avx2")) {
    benchmark::RegisterBenchmark("BM_ColumnWords16Avx2", BM_ColumnWords<ShiftColumnWords16Avx2>)
        ->ComputeStatistics("min", Fastest);
  }
}
#endif
BENCHMARK(BM_ReferenceRenderFrame)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_ReferenceRowPass)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_ReferenceColumnPass)->ComputeStatistics("min", Fastest);

// The console table, then the fastest run of each benchmark and RenderFrame over seven moves and
// over one.
class FloorReporter final : public benchmark::ConsoleReporter {
 public:
  FloorReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool fastest_of_repetitions =
          run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
      if (run.error_occurred || (run.run_type != Run::RT_Iteration && !fastest_of_repetitions)) {
        continue;
      }
      const double nanoseconds = run.GetAdjustedCPUTime();
      auto [entry, fresh] = fastest_.try_emplace(run.run_name.function_name, nanoseconds);
      if (!fresh && nanoseconds < entry->second) entry->second = nanoseconds;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nFastest run of each, microseconds per call:\n");
    for (const auto& [name, nanoseconds] : fastest_) {
      std::printf("  %-32s %9.2f\n", name.c_str(), nanoseconds / 1000.0);
    }
    const auto frame = fastest_.find("BM_RenderFrame");
    for (const auto& [name, label] :
         {std::pair{"BM_SevenWholeBufferMoves", "seven whole-buffer moves"},
          std::pair{"BM_OneWholeBufferMove", "one whole-buffer move"}}) {
      const auto floor = fastest_.find(name);
      if (frame != fastest_.end() && floor != fastest_.end() && floor->second > 0) {
        std::printf("RenderFrame / %s: %.2f\n", label, frame->second / floor->second);
      }
    }
  }

 private:
  std::map<std::string, double> fastest_;
};

}  // namespace
}  // namespace endscreen

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
#ifdef ENDSCREEN_BENCH_AVX2
  endscreen::RegisterAvx2();
#endif
  endscreen::FloorReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
