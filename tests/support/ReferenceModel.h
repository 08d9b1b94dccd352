// An independent model of the end screen's frames, written from the rule of the wave rather than
// from the program's tables and loops: each frame is the picture with every row moved by its row
// shift and then every column by its column shift, computed with the library's sine at run time.
#pragma once

#include <cstdint>
#include <vector>

namespace endscreen::model {

using Image = std::vector<uint8_t>;  // 320 x 200, row-major

int RowShift(int phase);
int ColumnShift(int phase);

// The phase that row y (column x) uses in frame k, counting the run's first frame as 0.
int RowPhaseOf(int y, int frame);
int ColumnPhaseOf(int x, int frame);

// Row y (1..199) of the result is row y of the image moved by that row's shift in frame k; the
// pixels that nothing moves onto, and row 0, are index 0.
Image ShiftRows(const Image& image, int frame);
// The same along the columns (1..319), column 0 staying index 0.
Image ShiftColumns(const Image& image, int frame);

// Every frame a run writes: frames 0 .. shown - 1 from the picture, then 20 closing frames in
// which each frame's rows start from the previous frame's row-shifted image.
std::vector<Image> RunFrames(const Image& picture, int frames_before_closing);

}  // namespace endscreen::model
