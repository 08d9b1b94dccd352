// The program's icon, cut from the built-in picture: the middle 200x200 square of the 320x200
// picture in its palette's colours, resampled by area to the size asked for. The packaged icons,
// the Windows program's icon and the window's icon are all made here, so they show the same
// picture in the same colours at every size.
//
// Each icon pixel is the mean of the picture area it covers, weighted by how much of each picture
// pixel falls inside it. The 6-bit DAC intensities are taken to 8 bits first by the rule every
// host shows them by (DacTo8Bit, hosts/common/VgaDac.h), so that an icon pixel cut from one colour
// is that colour as the window shows it; the mean is rounded half up once at the end. Worked in
// integers, exactly, so that the result does not hang on a compiler's floating point; it serves
// shrinking and growing alike. No allocation and no library: the build machine's tools of a cross
// build compile it (with the header-only DAC rule) on their own.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace endscreen {

inline constexpr int kIconPictureColumns = 320;
inline constexpr int kIconPictureRows = 200;
inline constexpr int kIconSquare = 200;  // the side of the square cut from the picture
inline constexpr int kIconMaxSize = 1024;

// The bytes MakeIconPixels writes for an icon of SIZE x SIZE.
constexpr size_t IconPixelBytes(int size) { return static_cast<size_t>(size) * size * 3; }

// Writes the icon of SIZE x SIZE pixels (1 to kIconMaxSize) to RGB: red, green, blue bytes per
// pixel, rows from the top, IconPixelBytes(SIZE) bytes. PICTURE holds the 64,000 palette indices
// of the picture by rows, PALETTE its 768 bytes of 6-bit intensities (the upper two bits of each
// are ignored, as the DAC ignores them). False, writing nothing, for a size out of range.
bool MakeIconPixels(const uint8_t* picture, const uint8_t* palette, int size, uint8_t* rgb);

}  // namespace endscreen
