// The column pass's word work: every column x from 0 to 319 of `target` is column x of `source`
// moved by the shift of phase first_phase + x, with index 0 where the move leaves a gap; column 0
// is index 0. Every byte of the target is written.
//
// The same work comes in several word sizes, each for the processors it suits, and each is a
// function of its own so that the tests run every one against the rule. Which one the program
// uses is `ShiftColumnWords`, defined by exactly one unit that the build picks for its target:
// wave/ColumnWordsWide.cpp (vector registers the compiler knows of: the page's module and any
// processor without a choice of its own), wave/ColumnWordsNarrow.cpp (no vector registers: a 386)
// or, on x86-64, wave/x86_64/ColumnWordsChosen.cpp, which asks the processor when the program
// runs.
#pragma once

#include <stdint.h>

namespace endscreen {

void ShiftColumnWords(const uint8_t* source, uint8_t* target, uint8_t first_phase);

// Four pixels to a 32-bit integer, runs of equal shift merged by MergeColumnRuns
// (wave/NarrowColumns.cpp, wave/ColumnRuns.h).
void ShiftColumnWords4(const uint8_t* source, uint8_t* target, uint8_t first_phase);
// Sixteen pixels to a vector, masked words ANDed and ORed (wave/WideColumns.cpp).
void ShiftColumnWords16(const uint8_t* source, uint8_t* target, uint8_t first_phase);
// Sixteen pixels in AVX2's instructions, masked words blended (wave/x86_64/WideColumnsAvx2.cpp):
// built on x86-64 only, and to be called only where the processor has AVX2.
void ShiftColumnWords16Avx2(const uint8_t* source, uint8_t* target, uint8_t first_phase);

}  // namespace endscreen
