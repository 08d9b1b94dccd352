// The column pass in sixteen-pixel words: one 128-bit vector register on every processor that has
// them, and on x86-64 the fallback where the processor has no AVX2.
#include "wave/ColumnGroups.h"

namespace endscreen {

void ShiftColumnWords16(const uint8_t* source, uint8_t* target, uint8_t first_phase) {
  WideColumns<16, false>::Shift(source, target, first_phase);
}

}  // namespace endscreen
