#include "hosts/common/Icon.h"

#include "hosts/common/VgaDac.h"

namespace endscreen {
namespace {

constexpr int kSquareLeft = (kIconPictureColumns - kIconSquare) / 2;

// How much of picture pixel SOURCE lies in icon pixel TARGET along one axis, in units of
// 1/SIZE of a picture pixel: icon pixel TARGET spans [TARGET * kIconSquare, (TARGET + 1) *
// kIconSquare) and picture pixel SOURCE [SOURCE * SIZE, (SOURCE + 1) * SIZE) on that scale.
// The weights of one icon pixel add up to kIconSquare.
uint32_t Overlap(int target, int source, int size) {
  const int begin = target * kIconSquare, end = begin + kIconSquare;
  const int source_begin = source * size, source_end = source_begin + size;
  const int low = begin > source_begin ? begin : source_begin;
  const int high = end < source_end ? end : source_end;
  return high > low ? static_cast<uint32_t>(high - low) : 0;
}

}  // namespace

bool MakeIconPixels(const uint8_t* picture, const uint8_t* palette, int size, uint8_t* rgb) {
  if (size < 1 || size > kIconMaxSize) return false;
  // The mean of the 8-bit levels every host shows the intensities as, over weights totalling
  // kIconSquare squared, rounded half up: (2 * sum + divisor) / (2 * divisor). At most
  // 200 * 200 * 255 * 2, well inside 32 bits.
  constexpr uint32_t kDivisor = uint32_t{kIconSquare} * kIconSquare;
  for (int y = 0; y < size; ++y) {
    // The picture rows icon row Y covers: from the one its top edge falls in, to the one its
    // bottom edge reaches into.
    const int first_row = y * kIconSquare / size;
    const int last_row = ((y + 1) * kIconSquare - 1) / size;
    for (int x = 0; x < size; ++x) {
      const int first_column = x * kIconSquare / size;
      const int last_column = ((x + 1) * kIconSquare - 1) / size;
      uint32_t sum[3] = {0, 0, 0};
      for (int row = first_row; row <= last_row; ++row) {
        const uint32_t row_weight = Overlap(y, row, size);
        const uint8_t* line =
            picture + static_cast<size_t>(row) * kIconPictureColumns + kSquareLeft;
        for (int column = first_column; column <= last_column; ++column) {
          const uint32_t weight = row_weight * Overlap(x, column, size);
          const uint8_t* colour = palette + line[column] * 3;
          for (int c = 0; c < 3; ++c) sum[c] += weight * DacTo8Bit(colour[c]);
        }
      }
      uint8_t* out = rgb + (static_cast<size_t>(y) * size + x) * 3;
      for (int c = 0; c < 3; ++c) {
        out[c] = static_cast<uint8_t>((2 * sum[c] + kDivisor) / (2 * kDivisor));
      }
    }
  }
  return true;
}

}  // namespace endscreen
