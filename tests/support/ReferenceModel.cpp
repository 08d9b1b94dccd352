/*
 * Works out where each pixel of a frame comes from by evaluating the sine anew for each line. A
 * line and a frame number give a phase, the phase a signed shift, and the passes fetch each pixel
 * from that far back. Only the closing frames carry an image over from the frame before.
 */
#include "support/ReferenceModel.h"

#include <cmath>

namespace endscreen::model {

int RowShift(int phase) { return static_cast<int>(std::trunc(50.0 * std::sin(phase / 40.5))); }
int ColumnShift(int phase) { return static_cast<int>(std::trunc(25.0 * std::sin(phase / 40.5))); }

// The remainder of a negative number is negative in C++, hence the second step: -4 becomes 252.
static int Wrap(int phase) { return ((phase % 256) + 256) % 256; }

int RowPhaseOf(int y, int frame) { return Wrap(56 + y - 10 * frame); }
int ColumnPhaseOf(int x, int frame) { return Wrap(192 + x - 12 * frame); }

Image ShiftRows(const Image& image, int frame) {
  Image out(64000, 0);
  for (int y = 1; y < 200; ++y) {
    const int s = RowShift(RowPhaseOf(y, frame));
    for (int x = 0; x < 320; ++x) {
      const int from = x - s;
      if (from >= 0 && from < 320) out[y * 320 + x] = image[y * 320 + from];
    }
  }
  return out;
}

Image ShiftColumns(const Image& image, int frame) {
  Image out(64000, 0);
  for (int x = 1; x < 320; ++x) {
    const int s = ColumnShift(ColumnPhaseOf(x, frame));
    for (int y = 0; y < 200; ++y) {
      const int from = y - s;
      if (from >= 0 && from < 200) out[y * 320 + x] = image[from * 320 + x];
    }
  }
  return out;
}

std::vector<Image> RunFrames(const Image& picture, int frames_before_closing) {
  std::vector<Image> frames;
  Image intermediate;
  for (int k = 0; k < frames_before_closing; ++k) {
    intermediate = ShiftRows(picture, k);
    frames.push_back(ShiftColumns(intermediate, k));
  }
  for (int k = frames_before_closing; k < frames_before_closing + 20; ++k) {
    // This reads the last image of the loop above, so at least one frame must come before the
    // closing ones.
    intermediate = ShiftRows(intermediate, k);
    frames.push_back(ShiftColumns(intermediate, k));
  }
  return frames;
}

}  // namespace endscreen::model
