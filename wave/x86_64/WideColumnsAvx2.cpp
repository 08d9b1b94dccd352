// The column pass in sixteen-pixel words with AVX2's instructions: compiled for AVX2 (the build
// gives this unit alone -mavx2) and called only when the processor has it (ColumnWordsChosen.cpp).
// Each masked source word is blended into the word made so far, one instruction (VPBLENDVB) where
// SSE2 needs an AND and an OR. Words of thirty-two pixels, one AVX2 register each, measured
// slower: where the wave is steep a word of that width reads up to nineteen source rows, more
// masks than there are registers to hold them (docs/frame.md).
// Everything it instantiates has internal linkage (wave/ColumnGroups.h), so no AVX2 code can take
// the place of a function that runs elsewhere.
#include "wave/ColumnGroups.h"

namespace endscreen {

void ShiftColumnWords16Avx2(const uint8_t* source, uint8_t* target, uint8_t first_phase) {
  WideColumns<16, true>::Shift(source, target, first_phase);
}

}  // namespace endscreen
