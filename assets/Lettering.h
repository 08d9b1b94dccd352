// The lettering set in place: the big letters scaled and placed on the picture, then drawn in
// bevelled metal over a drop shadow, supersampled so their edges fade into the background.
#pragma once

#include "assets/Colour.h"
#include "assets/Outlines.h"

namespace artwork {

struct Segment {
  Point a, b;
};

struct PlacedGlyph {
  std::vector<Shape> shapes;     // pixel coordinates
  std::vector<Segment> outline;  // pixel coordinates
  double x0, y0, x1, y1;         // bounding box
};

struct Logo {
  std::vector<PlacedGlyph> glyphs;
  double top, height;  // cap height in pixels
  double bevel;        // bevel width in pixels
  Point shadow;        // drop shadow offset in pixels
  Material material;
  const Gradient* gradient;
  double x0, x1;  // horizontal extent of the lettering
};

// TEXT set at SCALE times the outlines' size, centred on CENTER_X with its top at TOP.
Logo PlaceText(const std::string& text, double center_x, double top, double scale, double bevel,
               Point shadow, Material material, const Gradient* gradient);

// Every logo in its metal and its shadow, 4x4 samples a pixel; each pixel takes the material most
// of its samples hit.
void DrawLogos(const std::vector<Logo>& logos, Canvas& canvas);

}  // namespace artwork
