// The big letters' outlines. Glyphs are drawn on a grid 24 units tall; stems are 5 units wide and
// bars 4 units tall. A shape is filled by the even-odd rule over its contours (so a counter is just
// a second contour) and a glyph is the union of its shapes.
#pragma once

#include "assets/Artwork.h"

namespace artwork {

struct Point {
  double x, y;
};
inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator*(Point a, double k) { return {a.x * k, a.y * k}; }
inline double Dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
inline double Cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }

using Contour = std::vector<Point>;
using Shape = std::vector<Contour>;

struct GlyphOutline {
  double width;
  std::vector<Shape> shapes;
};

constexpr double kCapHeight = 24;
constexpr double kLetterGap = 3;

// The outline of one of the letters of "QUILBOR TEAM"; fails for any other.
GlyphOutline BigGlyph(char ch);

}  // namespace artwork
