// The column pass's word size where the build knows of no better: sixteen-pixel vectors, which
// the compiler turns into the target's vector registers (the page's module: WebAssembly SIMD).
#include "wave/ColumnWords.h"

namespace endscreen {

void ShiftColumnWords(const uint8_t* source, uint8_t* target, uint8_t first_phase) {
  ShiftColumnWords16(source, target, first_phase);
}

}  // namespace endscreen
