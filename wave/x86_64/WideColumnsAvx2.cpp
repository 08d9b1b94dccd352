// The column pass in thirty-two-pixel words, one AVX2 register each: compiled for AVX2 (the build
// gives this unit alone -mavx2) and called only when the processor has it (ColumnWordsChosen.cpp).
// Everything it instantiates has internal linkage (wave/ColumnGroups.h), so no AVX2 code can take
// the place of a function that runs elsewhere.
#include "wave/ColumnGroups.h"

namespace endscreen {

void ShiftColumnWords32Avx2(const uint8_t* source, uint8_t* target, uint8_t first_phase) {
  WideColumns<32, true>::Shift(source, target, first_phase);
}

}  // namespace endscreen
