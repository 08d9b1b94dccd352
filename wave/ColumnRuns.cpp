// The portable merge of runs: each run a 32-bit load masked to the run's columns, one instance
// per cut of four columns into runs, four rows to a turn of the loop.
#include "wave/ColumnRuns.h"

#include "wave/FrameBuffer.h"

namespace endscreen {
namespace {

uint32_t Load32(const uint8_t* pixels) {
  uint32_t word;
  __builtin_memcpy(&word, pixels, sizeof word);
  return word;
}

void Store32(uint8_t* pixels, uint32_t word) { __builtin_memcpy(pixels, &word, sizeof word); }

// 0xFF in the columns from `first` up to `end`, in the byte order of a word loaded from memory.
constexpr uint32_t Lanes(int first, int end) {
  struct Bytes {
    uint8_t Lane[4];
  } bytes{};
  for (int i = first; i < end; ++i) bytes.Lane[i] = 0xFF;
  return __builtin_bit_cast(uint32_t, bytes);
}

// Calls row(i) for i = 0, 320, ... for `rows` rows, four to a turn of the loop, so that the loop's
// own count and jump are shared by four rows and each row's offset is a constant displacement.
template <typename Row>
void EachRow(int rows, Row row) {
  int i = 0;
  for (; rows >= 4; rows -= 4, i += 4 * kFrameColumns) {
    row(i);
    row(i + kFrameColumns);
    row(i + 2 * kFrameColumns);
    row(i + 3 * kFrameColumns);
  }
  for (; rows > 0; --rows, i += kFrameColumns) row(i);
}

// One instance per cut; the masks are constants of the instance, so that nothing but the row
// pointers lives in registers.
template <int... Starts>
void MergeRuns(const uint8_t* const* from, uint8_t* to, int rows) {
  constexpr int kRuns = sizeof...(Starts) + 1;
  constexpr int kBounds[] = {0, Starts..., 4};
  const uint8_t* a = from[0];
  if constexpr (kRuns == 1) {
    EachRow(rows, [=](int i) { Store32(to + i, Load32(a + i)); });
  } else if constexpr (kRuns == 2) {
    const uint8_t* b = from[1];
    constexpr uint32_t kA = Lanes(0, kBounds[1]);
    EachRow(rows, [=](int i) { Store32(to + i, (Load32(a + i) & kA) | (Load32(b + i) & ~kA)); });
  } else if constexpr (kRuns == 3) {
    const uint8_t* b = from[1];
    const uint8_t* c = from[2];
    constexpr uint32_t kA = Lanes(0, kBounds[1]);
    constexpr uint32_t kB = Lanes(kBounds[1], kBounds[2]);
    constexpr uint32_t kC = Lanes(kBounds[2], 4);
    EachRow(rows, [=](int i) {
      Store32(to + i, (Load32(a + i) & kA) | (Load32(b + i) & kB) | (Load32(c + i) & kC));
    });
  } else {
    EachRow(rows, [=](int i) {
      for (int k = 0; k < 4; ++k) to[i + k] = from[k][i + k];
    });
  }
}

}  // namespace
}  // namespace endscreen

extern "C" void MergeColumnRuns(const uint8_t* const* from, uint8_t* to, int rows, int starts) {
  using namespace endscreen;
  switch (starts) {
    case 0b0001:
      MergeRuns<>(from, to, rows);
      break;
    case 0b0011:
      MergeRuns<1>(from, to, rows);
      break;
    case 0b0101:
      MergeRuns<2>(from, to, rows);
      break;
    case 0b1001:
      MergeRuns<3>(from, to, rows);
      break;
    case 0b0111:
      MergeRuns<1, 2>(from, to, rows);
      break;
    case 0b1011:
      MergeRuns<1, 3>(from, to, rows);
      break;
    case 0b1101:
      MergeRuns<2, 3>(from, to, rows);
      break;
    default:
      MergeRuns<1, 2, 3>(from, to, rows);
      break;
  }
}
