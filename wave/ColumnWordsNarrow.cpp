// The column pass's word size for a processor without vector registers (a 386): four pixels to a
// 32-bit integer, since a compiler may take a vector of four bytes apart into byte operations.
#include "wave/ColumnWords.h"

namespace endscreen {

void ShiftColumnWords(const uint8_t* source, uint8_t* target, uint8_t first_phase) {
  ShiftColumnWords4(source, target, first_phase);
}

}  // namespace endscreen
