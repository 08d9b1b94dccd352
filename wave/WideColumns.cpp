// The column pass in sixteen-pixel words, for every processor with 128-bit vectors or none wider
// that the build knows of.
#include "wave/ColumnGroups.h"

namespace endscreen {

void ShiftWideColumns(const uint8_t* source, uint8_t* target, uint8_t first_phase) {
  WideColumns<16, false>::Shift(source, target, first_phase);
}

}  // namespace endscreen
