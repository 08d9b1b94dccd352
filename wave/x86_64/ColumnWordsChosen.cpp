// The column pass on x86-64: sixteen-pixel words in AVX2's instructions where the processor has
// them, in SSE2's (which every x86-64 has) where it has not. The choice is made when the program
// runs, never when it is built, so that the same program runs on any x86-64. Only
// WideColumnsAvx2.cpp is compiled for AVX2, and nothing of it runs unless the processor says it has
// AVX2.
#include "wave/ColumnWords.h"

namespace endscreen {

void ShiftColumnWords(const uint8_t* source, uint8_t* target, uint8_t first_phase) {
  // The processor's answer is read once at start-up by the compiler's run-time library; asking
  // is a load and a test.
  if (__builtin_cpu_supports("avx2")) {
    ShiftColumnWords16Avx2(source, target, first_phase);
  } else {
    ShiftColumnWords16(source, target, first_phase);
  }
}

}  // namespace endscreen
