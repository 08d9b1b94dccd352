// Everything drawn around the lettering: the copper lines, the signature in its pixel font, the
// glints and the star field.
#pragma once

#include "assets/Colour.h"

namespace artwork {

// Three-row copper lines that run out of the dark at OUTER_X towards the lettering at INNER_X.
void DrawLine(Canvas& canvas, int y, int outer_x, int inner_x);

// TEXT in the bold 5x7 font with a one-pixel shadow, centred on CENTER_X.
void DrawSignature(Canvas& canvas, const std::string& text, int center_x, int top);

// A four-pointed star of light added on top of whatever is there.
void DrawGlint(Canvas& canvas, int cx, int cy, int arm);

struct Rect {
  int x0, y0, x1, y1;
  bool Contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// A sparse field of single-pixel stars, kept clear of everything else. None go inside the
// lettering's bounds either: seen through a counter they read as specks of dirt.
void DrawStars(Canvas& canvas, int count, const std::vector<Rect>& keep_out);

}  // namespace artwork
