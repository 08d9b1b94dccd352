/*
 * Turns text into scaled letter outlines and renders them as bevelled metal with drop shadows.
 * PlaceText builds a Logo in picture coordinates, with a bounding box and a merged outline for
 * each glyph. DrawLogos then takes a grid of samples in each pixel, finds the letter under a
 * sample through GlyphAt and colours it through ShadeLetter. InsideShape serves both the hit tests
 * and the merging of outlines. A Logo only points to its gradient, which must therefore live until
 * drawing is done.
 */
#include "assets/Lettering.h"

#include <limits>

namespace artwork {

namespace {

const Gradient kShadowGradient = {{0.0, Hex(0x2a1656)}, {1.0, Hex(0x140a30)}};

// Even-odd test: a ray to the right flips inside at each edge it crosses, so a contour nested in
// another cuts a hole. Using the same > at both ends counts a vertex the outline passes through
// once, and skips horizontal edges, whose b.y - a.y would be a zero divisor.
bool InsideShape(const Shape& shape, Point p) {
  bool inside = false;
  for (const Contour& c : shape) {
    for (std::size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
      const Point a = c[j], b = c[i];
      if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) {
        inside = !inside;
      }
    }
  }
  return inside;
}

// The outline of a union of shapes: every contour edge, minus the stretches that run inside
// another shape of the same glyph. The bevel needs the true outline, or the Q tail and R leg would
// grow ridges where they overlap the bowl.
std::vector<Segment> UnionOutline(const std::vector<Shape>& shapes) {
  std::vector<Segment> out;
  for (std::size_t s = 0; s < shapes.size(); ++s) {
    for (const Contour& c : shapes[s]) {
      for (std::size_t i = 0; i < c.size(); ++i) {
        const Point a = c[i], b = c[(i + 1) % c.size()];
        const Point ab = b - a;
        // Positions along the edge, 0 at a and 1 at b, where it is to be cut. Crossings at 0.3 and
        // 0.6 make three stretches; if the midpoint 0.45 lies in the other shape, only 0 to 0.3
        // and 0.6 to 1 are kept.
        std::vector<double> cuts = {0.0, 1.0};
        for (std::size_t o = 0; o < shapes.size(); ++o) {
          if (o == s) continue;
          for (const Contour& oc : shapes[o]) {
            for (std::size_t k = 0; k < oc.size(); ++k) {
              const Point p = oc[k], pq = oc[(k + 1) % oc.size()] - p;
              const double denom = Cross(ab, pq);
              // Parallel edges have no single crossing and would divide by zero.
              if (std::fabs(denom) < 1e-12) continue;
              const double t = Cross(p - a, pq) / denom;
              const double u = Cross(p - a, ab) / denom;
              if (t > 0 && t < 1 && u >= 0 && u <= 1) cuts.push_back(t);
            }
          }
        }
        std::sort(cuts.begin(), cuts.end());
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
          const double t0 = cuts[k], t1 = cuts[k + 1];
          if (t1 - t0 < 1e-9) continue;
          // No crossing found above lies between neighbouring cuts, so the midpoint speaks for the
          // whole stretch.
          const Point mid = a + ab * ((t0 + t1) / 2);
          bool covered = false;
          for (std::size_t o = 0; o < shapes.size() && !covered; ++o) {
            covered = o != s && InsideShape(shapes[o], mid);
          }
          if (!covered) out.push_back({a + ab * t0, a + ab * t1});
        }
      }
    }
  }
  return out;
}

// In font units, before scaling; n letters have n - 1 gaps.
double TextWidth(const std::string& text) {
  double w = 0;
  for (char ch : text) w += BigGlyph(ch).width;
  return w + kLetterGap * static_cast<double>(text.size() - 1);
}

}  // namespace

Logo PlaceText(const std::string& text, double center_x, double top, double scale, double bevel,
               Point shadow, Material material, const Gradient* gradient) {
  Logo logo{{}, top, kCapHeight * scale, bevel, shadow, material, gradient, 0, 0};
  const double left = center_x - TextWidth(text) * scale / 2;
  logo.x0 = left;
  double pen = left;
  for (char ch : text) {
    const GlyphOutline outline = BigGlyph(ch);
    PlacedGlyph g;
    // The box starts inverted, so a glyph without shapes keeps one that GlyphAt rejects for every
    // point.
    g.x0 = g.y0 = std::numeric_limits<double>::max();
    g.x1 = g.y1 = std::numeric_limits<double>::lowest();
    for (const Shape& shape : outline.shapes) {
      Shape placed;
      for (const Contour& c : shape) {
        Contour pc;
        for (Point p : c) {
          const Point q = {pen + p.x * scale, top + p.y * scale};
          g.x0 = std::min(g.x0, q.x);
          g.y0 = std::min(g.y0, q.y);
          g.x1 = std::max(g.x1, q.x);
          g.y1 = std::max(g.y1, q.y);
          pc.push_back(q);
        }
        placed.push_back(pc);
      }
      g.shapes.push_back(placed);
    }
    g.outline = UnionOutline(g.shapes);
    logo.glyphs.push_back(g);
    pen += (outline.width + kLetterGap) * scale;
  }
  // Takes back the gap added after the last letter, so x1 - x0 is TextWidth(text) * scale.
  logo.x1 = pen - kLetterGap * scale;
  return logo;
}

namespace {

const PlacedGlyph* GlyphAt(const Logo& logo, Point p) {
  for (const PlacedGlyph& g : logo.glyphs) {
    // The box test comes first because InsideShape has to walk every edge of a shape.
    if (p.x < g.x0 || p.x > g.x1 || p.y < g.y0 || p.y > g.y1) continue;
    for (const Shape& s : g.shapes) {
      if (InsideShape(s, p)) return &g;
    }
  }
  return nullptr;
}

// Bevelled metal: the flat face shows the gradient, the 45 degree bevel around it is lit from the
// top left, with a specular sheen on the edges that face the light.
Rgb ShadeLetter(const Logo& logo, const PlacedGlyph& glyph, Point p) {
  double best = std::numeric_limits<double>::max();
  Point nearest = p;
  for (const Segment& s : glyph.outline) {
    const Point ab = s.b - s.a;
    // Projects p onto the segment's line and clamps to its ends, which gives the segment's nearest
    // point.
    const double t = std::clamp(Dot(p - s.a, ab) / Dot(ab, ab), 0.0, 1.0);
    const Point q = s.a + ab * t;
    const double d2 = Dot(q - p, q - p);
    if (d2 < best) {
      best = d2;
      nearest = q;
    }
  }
  const double depth = std::sqrt(best);
  const double t = (p.y - logo.top) / logo.height;
  const Rgb base = Sample(*logo.gradient, t);

  // Light from the upper left, towards the viewer.
  const double lx = -0.426, ly = -0.596, lz = 0.681;
  double nx = 0, ny = 0, nz = 1;
  // Deeper than the bevel the normal stays (0, 0, 1). On the outline itself there is no direction
  // to the nearest point, so the lower limit avoids dividing by zero.
  if (depth < logo.bevel && depth > 1e-9) {
    const Point out = (nearest - p) * (1.0 / depth);
    const double len = std::sqrt(out.x * out.x + out.y * out.y + 1.0);
    nx = out.x / len;
    ny = out.y / len;
    nz = 1.0 / len;
  }
  // Dividing by lz makes the flat face 1, so its shade is 1 and the gradient shows at full
  // strength. A bevel facing the top of the picture gets about 1.33 and a shade of 1.29; one
  // facing the bottom gets about 0.09 and a shade of 0.20.
  const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz) / lz;
  // Half vector between the light and the viewer.
  const double hx = lx, hy = ly, hz = lz + 1.0;
  const double hlen = std::sqrt(hx * hx + hy * hy + hz * hz);
  // The flat face is left with about 0.25 after the squarings, which adds about 0.14 of white to
  // it.
  double specular = std::max(0.0, (nx * hx + ny * hy + nz * hz) / hlen);
  specular *= specular;  // ^2
  specular *= specular;  // ^4
  specular *= specular;  // ^8
  specular *= specular;  // ^16
  const double shade = 0.12 + 0.88 * diffuse;
  Rgb c = base * shade + Rgb{1, 1, 1} * (0.55 * specular);
  // A crisp bright seam where the bevel meets the face catches the eye like a real edge.
  if (depth >= logo.bevel && depth < logo.bevel + 0.45) c = Mix(c, Rgb{1, 1, 1}, 0.25);
  return Clamp01(c);
}

}  // namespace

void DrawLogos(const std::vector<Logo>& logos, Canvas& canvas) {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      Rgb sum;
      std::array<int, kMaterialCount> votes{};
      for (int sy = 0; sy < kSuper; ++sy) {
        for (int sx = 0; sx < kSuper; ++sx) {
          const Point p = {x + (sx + 0.5) / kSuper, y + (sy + 0.5) / kSuper};
          bool hit = false;
          for (const Logo& logo : logos) {
            if (const PlacedGlyph* g = GlyphAt(logo, p)) {
              sum = sum + ShadeLetter(logo, *g, p);
              ++votes[logo.material];
              hit = true;
              break;
            }
          }
          if (hit) continue;
          // Shadows are tried only after the letters of all logos have missed, so a shadow never
          // covers lettering. Moving the point back by the offset lets the letter's own shape
          // serve as the shadow's.
          for (const Logo& logo : logos) {
            const Point q = p - logo.shadow;
            if (GlyphAt(logo, q) != nullptr) {
              sum = sum + Sample(kShadowGradient, (q.y - logo.top) / logo.height);
              ++votes[kShadow];
              break;
            }
          }
        }
      }
      int best = kNoMaterial;
      for (int m = 0; m < kMaterialCount; ++m) {
        // Uncovered samples have no vote, and a tie goes to the lower material: 8 shadow and 8
        // chrome samples give kShadow.
        if (votes[m] > 0 && (best == kNoMaterial || votes[m] > votes[best])) best = m;
      }
      // Dividing by all 16 samples, hit or not, fades edges towards black: 8 hits give half the
      // brightness. Put replaces the pixel, so anything drawn there earlier is lost.
      if (best != kNoMaterial) canvas.Put(x, y, sum * (1.0 / kSamplesPerPixel), best);
    }
  }
}

}  // namespace artwork
