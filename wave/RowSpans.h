// The row pass's loop: `rows` target rows written whole, from the row at `to` upwards (each row
// 320 bytes above the one before), the source rows likewise from `from`. The first row takes
// phase `phase`, each next one a phase less (modulo 256); a row at phase p is target_offset[p]
// bytes of index 0, then span_length[p] bytes copied from its source row at source_offset[p], then
// index 0 to the end of the row. Source and target rows do not overlap.
//
// The portable form is RowSpans.cpp; the DOS build links its own in its place (string moves of
// four bytes, with nothing of the loop's bookkeeping outside registers and the stack).
#pragma once

#include <stdint.h>

extern "C" void ShiftRowSpans(const uint8_t* from, uint8_t* to, int rows, unsigned phase,
                              const uint16_t* span_length, const uint16_t* source_offset,
                              const uint16_t* target_offset);
