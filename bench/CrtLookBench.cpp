// The monitor look's cost per frame at the window's sizes: the plain nearest picture through the
// same unit, the scanlines, and the scanlines with the soft blend.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "hosts/common/CrtLook.h"

namespace {

void DrawFrame(benchmark::State& state, endscreen::CrtLook look) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  std::vector<uint8_t> frame(320 * 200);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7 + i / 320);
  std::vector<uint32_t> colours(256);
  for (int i = 0; i < 256; ++i) colours[i] = static_cast<uint32_t>(i * 0x010305);
  endscreen::CrtScaler scaler;
  scaler.Configure(look, 320, 200, width, height);
  scaler.SetColours(colours.data());
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  for (auto _ : state) {
    scaler.Draw(frame.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}

void Plain(benchmark::State& state) { DrawFrame(state, {}); }
void Scanlines(benchmark::State& state) { DrawFrame(state, {true, false}); }
void Soft(benchmark::State& state) { DrawFrame(state, {true, true}); }

#define SIZES Args({960, 720})->Args({1280, 960})->Args({1440, 1080})
BENCHMARK(Plain)->SIZES;
BENCHMARK(Scanlines)->SIZES;
BENCHMARK(Soft)->SIZES;

}  // namespace

BENCHMARK_MAIN();
