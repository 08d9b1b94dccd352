// The geometry of the two sine waves, worked out before the program runs.
//
// For each of 256 phases a row is shifted sideways by RowShift = trunc(50 sin(p / 40.5)) pixels and
// a column up or down by ColumnShift = trunc(25 sin(p / 40.5)). The drawing loops never see a sine,
// an absolute value or a clip: each shift is stored as a ready-made copy (a length and the start
// positions in source and target), and RowStart holds the byte offset of every row. The tables are
// built by the compiler, so a 386 without an FPU never computes a sine.
#pragma once

#include <stdint.h>

namespace endscreen {

namespace wave_rule {

// sin(x) to double precision, evaluable by the compiler (std::sin is not constexpr in C++20).
constexpr double Sine(double x) {
  constexpr double kPi = 3.14159265358979323846264338327950288;
  while (x > kPi) x -= 2 * kPi;
  while (x < -kPi) x += 2 * kPi;
  double term = x;
  double sum = x;
  for (int n = 1; n <= 20; ++n) {
    term *= -x * x / ((2.0 * n) * (2.0 * n + 1.0));
    sum += term;
  }
  return sum;
}

// Shifts in pixels, truncated toward zero; a cast from double truncates toward zero.
constexpr int RowShift(int phase) { return static_cast<int>(50.0 * Sine(phase / 40.5)); }
constexpr int ColumnShift(int phase) { return static_cast<int>(25.0 * Sine(phase / 40.5)); }

}  // namespace wave_rule

inline constexpr int kWavePhases = 256;

// A table indexed by an 8-bit phase, so that every phase is a valid index.
struct PhaseTable {
  uint16_t Entries[kWavePhases];
  constexpr uint16_t operator[](uint8_t phase) const { return Entries[phase]; }
};

struct RowStartTable {
  uint16_t Entries[200];
  constexpr uint16_t operator[](int row) const { return Entries[row]; }
};

namespace wave_rule {

enum class Entry { SpanLength, SourceStart, TargetStart };

// A copy that moves content by `shift` within a line of `length` pixels.
constexpr uint16_t CopyEntry(int shift, int length, Entry entry) {
  switch (entry) {
    case Entry::SpanLength:
      return static_cast<uint16_t>(length - (shift < 0 ? -shift : shift));
    case Entry::SourceStart:
      return static_cast<uint16_t>(shift < 0 ? -shift : 0);
    case Entry::TargetStart:
      return static_cast<uint16_t>(shift > 0 ? shift : 0);
  }
  return 0;
}

consteval PhaseTable MakeRowTable(Entry entry) {
  PhaseTable table{};
  for (int p = 0; p < kWavePhases; ++p) table.Entries[p] = CopyEntry(RowShift(p), 320, entry);
  return table;
}

consteval PhaseTable MakeColumnTable(Entry entry) {
  PhaseTable table{};
  for (int p = 0; p < kWavePhases; ++p) table.Entries[p] = CopyEntry(ColumnShift(p), 200, entry);
  return table;
}

consteval RowStartTable MakeRowStart() {
  RowStartTable table{};
  for (int y = 0; y < 200; ++y) table.Entries[y] = static_cast<uint16_t>(320 * y);
  return table;
}

}  // namespace wave_rule

// Pixels copied within a row, and the columns of source and target row where the copy starts.
inline constexpr PhaseTable RowSpanLength = wave_rule::MakeRowTable(wave_rule::Entry::SpanLength);
inline constexpr PhaseTable RowSourceOffset =
    wave_rule::MakeRowTable(wave_rule::Entry::SourceStart);
inline constexpr PhaseTable RowTargetOffset =
    wave_rule::MakeRowTable(wave_rule::Entry::TargetStart);

// Pixels copied within a column, and the rows (row numbers, not offsets) where the copy starts.
inline constexpr PhaseTable ColumnSpanLength =
    wave_rule::MakeColumnTable(wave_rule::Entry::SpanLength);
inline constexpr PhaseTable ColumnSourceRow =
    wave_rule::MakeColumnTable(wave_rule::Entry::SourceStart);
inline constexpr PhaseTable ColumnTargetRow =
    wave_rule::MakeColumnTable(wave_rule::Entry::TargetStart);

// Byte offset of each row within a FrameBuffer: 320 y, which outgrows a signed 16-bit value.
inline constexpr RowStartTable RowStart = wave_rule::MakeRowStart();

// The phase counters of the two waves. Each pass reads its phase, and leaves it one frame's step
// lower; nothing else writes them and nothing resets them.
struct WavePhases {
  uint8_t RowPhase = 255;
  uint8_t ColumnPhase = 255;
};

}  // namespace endscreen
