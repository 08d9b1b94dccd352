// The wave tables against the rule they come from and against the phases that tell most.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/ReferenceModel.h"
#include "wave/WaveTables.h"

namespace endscreen {
namespace {

// Target less source gives a signed shift because one of the two offsets is 0 at each phase. Phase
// 129 has source 2 and target 0, so its shift is -2, a move to the left; phase 64 has source 0 and
// target 49, a move to the right.
int StoredRowShift(int p) {
  const auto phase = static_cast<uint8_t>(p);
  return RowTargetOffset[phase] - RowSourceOffset[phase];
}
int StoredColumnShift(int p) {
  const auto phase = static_cast<uint8_t>(p);
  return ColumnTargetRow[phase] - ColumnSourceRow[phase];
}

// One phase with the shift, span length and both offsets expected of it, for rows and then for
// columns. The values below fill the fields by position, so their order matters.
struct TellingPhase {
  int phase;
  int row_shift, row_span, row_source, row_target;
  int column_shift, column_span, column_source, column_target;
};

class TellingPhases : public testing::TestWithParam<TellingPhase> {};

TEST_P(TellingPhases, HoldTheirEntries) {
  const TellingPhase& t = GetParam();
  const auto p = static_cast<uint8_t>(t.phase);
  EXPECT_EQ(StoredRowShift(t.phase), t.row_shift);
  EXPECT_EQ(RowSpanLength[p], t.row_span);
  EXPECT_EQ(RowSourceOffset[p], t.row_source);
  EXPECT_EQ(RowTargetOffset[p], t.row_target);
  EXPECT_EQ(StoredColumnShift(t.phase), t.column_shift);
  EXPECT_EQ(ColumnSpanLength[p], t.column_span);
  EXPECT_EQ(ColumnSourceRow[p], t.column_source);
  EXPECT_EQ(ColumnTargetRow[p], t.column_target);
}

// Phase 64 shows the truncation: 50 * sin(64 / 40.5) is just under 50 and is stored as 49, which
// leaves a span of 320 - 49 = 271. Its column shift, just under 25, becomes 24 with a span of 176.
INSTANTIATE_TEST_SUITE_P(WaveTables, TellingPhases,
                         testing::Values(TellingPhase{0, 0, 320, 0, 0, 0, 200, 0, 0},
                                         TellingPhase{1, 1, 319, 0, 1, 0, 200, 0, 0},
                                         TellingPhase{5, 6, 314, 0, 6, 3, 197, 0, 3},
                                         TellingPhase{64, 49, 271, 0, 49, 24, 176, 0, 24},
                                         TellingPhase{127, 0, 320, 0, 0, 0, 200, 0, 0},
                                         TellingPhase{128, 0, 320, 0, 0, 0, 200, 0, 0},
                                         TellingPhase{129, -2, 318, 2, 0, -1, 199, 1, 0},
                                         TellingPhase{191, -49, 271, 49, 0, -24, 176, 24, 0},
                                         TellingPhase{253, -1, 319, 1, 0, 0, 200, 0, 0},
                                         TellingPhase{255, 0, 320, 0, 0, 0, 200, 0, 0}),
                         [](const testing::TestParamInfo<TellingPhase>& case_info) {
                           // The suffix must be unique and hold only letters, digits and
                           // underscores, so it is built from the phase, which no two cases share.
                           return "Phase" + std::to_string(case_info.param.phase);
                         });

TEST(WaveTables, FollowTheRuleInDoubleAndSinglePrecisionAtEveryPhase) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int p = 0; p < 256; ++p) {
    SCOPED_TRACE(p);
    const float x = static_cast<float>(p) / 40.5f;
    EXPECT_EQ(StoredRowShift(p), model::RowShift(p));
    // The cast cuts toward zero, not down: at phase 129 the product is about -2.18 and gives -2,
    // where a floor would give -3.
    EXPECT_EQ(StoredRowShift(p), static_cast<int>(50.0f * std::sin(x)));
    EXPECT_EQ(StoredColumnShift(p), model::ColumnShift(p));
    EXPECT_EQ(StoredColumnShift(p), static_cast<int>(25.0f * std::sin(x)));
    // The column shift is also the row shift halved toward zero.
    EXPECT_EQ(StoredColumnShift(p), StoredRowShift(p) / 2);
  }
}

TEST(WaveTables, EveryCopyStaysInsideItsLineAndTouchesOneEnd) {
  for (int p = 0; p < 256; ++p) {
    SCOPED_TRACE(p);
    const auto q = static_cast<uint8_t>(p);
    // The largest shift is 49 either way, so a span is at least 320 - 49 = 271 pixels; for columns
    // it is 200 - 24 = 176 rows.
    EXPECT_GE(RowSpanLength[q], 271);
    EXPECT_LE(RowSourceOffset[q] + RowSpanLength[q], 320);
    EXPECT_LE(RowTargetOffset[q] + RowSpanLength[q], 320);
    EXPECT_TRUE(RowSourceOffset[q] == 0 || RowTargetOffset[q] == 0);
    // Equality, where the two bounds above allow less, shows that no pixel that could be copied is
    // left out: phase 191 has 49 + 271 = 320.
    EXPECT_EQ(std::max(RowSourceOffset[q], RowTargetOffset[q]) + RowSpanLength[q], 320);
    EXPECT_GE(ColumnSpanLength[q], 176);
    EXPECT_LE(ColumnSourceRow[q] + ColumnSpanLength[q], 200);
    EXPECT_LE(ColumnTargetRow[q] + ColumnSpanLength[q], 200);
    EXPECT_TRUE(ColumnSourceRow[q] == 0 || ColumnTargetRow[q] == 0);
    EXPECT_EQ(std::max(ColumnSourceRow[q], ColumnTargetRow[q]) + ColumnSpanLength[q], 200);
  }
}

// Phases come back in ascending order, which the vector comparisons below rely on. Both parameters
// are plain function pointers, so the lambdas passed as `keep` must capture nothing.
std::vector<int> PhasesWhere(int (*shift)(int), int (*keep)(int)) {
  std::vector<int> phases;
  for (int p = 0; p < 256; ++p) {
    if (keep(shift(p))) phases.push_back(p);
  }
  return phases;
}

// Both ends are included, and the result is empty when `last` is below `first`.
std::vector<int> Range(int first, int last) {
  std::vector<int> r;
  for (int p = first; p <= last; ++p) r.push_back(p);
  return r;
}

TEST(WaveTables, ZerosSignsAndExtremesFallWhereTheSineSaysTheyDo) {
  using V = std::vector<int>;
  EXPECT_EQ(PhasesWhere(StoredRowShift, [](int s) { return int{s == 0}; }),
            (V{0, 127, 128, 254, 255}));
  // Zero, positive and negative phases together cover the whole table once: 5 + 126 + 125 = 256.
  EXPECT_EQ(PhasesWhere(StoredRowShift, [](int s) { return int{s > 0}; }), Range(1, 126));
  EXPECT_EQ(PhasesWhere(StoredRowShift, [](int s) { return int{s < 0}; }), Range(129, 253));
  EXPECT_EQ(PhasesWhere(StoredRowShift, [](int s) { return int{s == 49}; }), Range(56, 71));
  EXPECT_EQ(PhasesWhere(StoredRowShift, [](int s) { return int{s == -49}; }), Range(183, 198));
  // Phases 1, 126 and 253 join the row's zeros because a row shift of 1 or -1 halves to 0.
  EXPECT_EQ(PhasesWhere(StoredColumnShift, [](int s) { return int{s == 0}; }),
            (V{0, 1, 126, 127, 128, 253, 254, 255}));
  EXPECT_EQ(PhasesWhere(StoredColumnShift, [](int s) { return int{s > 0}; }), Range(2, 125));
  EXPECT_EQ(PhasesWhere(StoredColumnShift, [](int s) { return int{s < 0}; }), Range(129, 252));
  EXPECT_EQ(PhasesWhere(StoredColumnShift, [](int s) { return int{s == 24}; }), Range(53, 75));
  EXPECT_EQ(PhasesWhere(StoredColumnShift, [](int s) { return int{s == -24}; }), Range(180, 202));
}

TEST(WaveTables, SumsAndStepsBetweenNeighbouringPhases) {
  int row_sum = 0;
  int column_sum = 0;
  for (int p = 0; p < 256; ++p) {
    row_sum += StoredRowShift(p);
    column_sum += StoredColumnShift(p);
    if (p > 0) {
      // The sine climbs at most 50 / 40.5, about 1.23, per phase, so truncated row shifts can
      // differ by 2; for columns it is about 0.62, hence 1. The column passes depend on that
      // limit. The wrap from 255 to 0 isn't compared here, but both shifts are 0 there.
      EXPECT_LE(std::abs(StoredRowShift(p) - StoredRowShift(p - 1)), 2) << p;
      EXPECT_LE(std::abs(StoredColumnShift(p) - StoredColumnShift(p - 1)), 1) << p;
    }
  }
  EXPECT_EQ(row_sum, -3);
  EXPECT_EQ(column_sum, -2);
  // The sine's period is shorter than 256 phases: the second half is no mirror of the first.
  EXPECT_EQ(StoredRowShift(1), 1);
  // Half a period is about 127.2 phases, so phase 129 lies some 1.8 phases past the zero, while
  // phase 1 lies only one past it.
  EXPECT_EQ(StoredRowShift(129), -2);
}

TEST(WaveTables, RowStartHoldsTheOffsetOfEveryRow) {
  for (int y = 0; y < 200; ++y) EXPECT_EQ(RowStart[y], 320 * y) << y;
  EXPECT_EQ(RowStart[199], 63680);  // beyond a signed 16-bit value
}

// The tables are made by the compiler, so a wrong entry fails the build, not only this test.
static_assert(RowTargetOffset[64] == 49 && RowSourceOffset[191] == 49 &&
              ColumnSourceRow[191] == 24);

}  // namespace
}  // namespace endscreen
