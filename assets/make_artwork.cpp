// make-artwork: draws the built-in picture and palette of endscreen.
//
// Usage: make-artwork PICTURE_OUT PALETTE_OUT
//
// The picture is the "QUILBOR TEAM" group logo on black: "QUILBOR" in bevelled chrome (sky over a
// sharp horizon over warm ground), "TEAM" below it in a hot sunset metal between two fading copper
// lines, a small "KELVRA '97" signature in a bold pixel font, two glints and a sparse star field.
// The letters are hand-made polygons, supersampled 4x4 so their edges fade into the background,
// lit from the top left through a 45 degree bevel, and dropped onto a purple shadow.
//
// The picture is rendered in true colour first and then reduced to 230 palette entries. Every
// pixel belongs to one material (shadow, chrome, sunset metal, accents) and the reduction never
// mixes materials, so each material ends up as its own contiguous ramp sorted dark to bright:
// shadow first, then chrome, then sunset metal, then accents, starting at index 2. The ramps are
// sized by how much tonal range each material has (median cut), and every entry owns at least one
// pixel. Index 1 is the background and index 0 is kept black for whatever is shown around the
// picture. Indices 232..255 are a spare grey-blue ramp the picture never uses.
//
// Only +, -, *, / and sqrt are used on doubles (all correctly rounded under IEEE 754), and the
// colour reduction works on integers, so the output is the same bytes on every machine.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

// Fused multiply-adds round differently from a multiply and an add, and whether a compiler fuses
// depends on the target; never fusing keeps the bytes the same on every machine.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kPixels = kWidth * kHeight;
constexpr int kSuper = 4;  // samples per pixel along each axis
constexpr int kSamplesPerPixel = kSuper * kSuper;

constexpr int kBackgroundIndex = 1;
constexpr int kFirstRampIndex = 2;
constexpr int kRampEntries = 230;  // indices 2..231 carry the picture
constexpr int kLastPictureIndex = 233;
constexpr int kDistinctIndices = kRampEntries + 1;

// Materials, in palette order.
enum Material : int { kShadow = 0, kChrome = 1, kSunset = 2, kAccent = 3, kMaterialCount = 4 };
constexpr int kNoMaterial = -1;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "make-artwork: %s\n", what.c_str());
  std::exit(1);
}

void Check(bool ok, const std::string& what) {
  if (!ok) Fail("self-check failed: " + what);
}

// ---------------------------------------------------------------------------------------------
// Colour helpers.

struct Rgb {
  double r = 0, g = 0, b = 0;
};

Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }
Rgb Mix(Rgb a, Rgb b, double t) { return a * (1.0 - t) + b * t; }
double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
Rgb Clamp01(Rgb c) { return {Clamp01(c.r), Clamp01(c.g), Clamp01(c.b)}; }

constexpr Rgb Hex(std::uint32_t v) {
  return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0};
}

struct Stop {
  double t;
  Rgb c;
};
using Gradient = std::vector<Stop>;

Rgb Sample(const Gradient& g, double t) {
  if (t <= g.front().t) return g.front().c;
  for (std::size_t i = 1; i < g.size(); ++i) {
    if (t <= g[i].t) return Mix(g[i - 1].c, g[i].c, (t - g[i - 1].t) / (g[i].t - g[i - 1].t));
  }
  return g.back().c;
}

// Sky, a white horizon and warm ground: the classic chrome reflection.
const Gradient kChromeGradient = {
    {0.00, Hex(0x182c80)},  {0.20, Hex(0x3062cc)}, {0.42, Hex(0x96d2ff)}, {0.53, Hex(0xf4fcff)},
    {0.545, Hex(0x3c1c10)}, {0.70, Hex(0x8a4418)}, {0.86, Hex(0xe0923e)}, {1.00, Hex(0xfff0c4)}};

const Gradient kSunsetGradient = {{0.00, Hex(0xfff8d8)},
                                  {0.30, Hex(0xffc848)},
                                  {0.58, Hex(0xe8601c)},
                                  {0.82, Hex(0xa01c54)},
                                  {1.00, Hex(0x581058)}};

const Gradient kShadowGradient = {{0.0, Hex(0x2a1656)}, {1.0, Hex(0x140a30)}};

const Gradient kLineGradient = {
    {0.00, Hex(0x1c0418)}, {0.45, Hex(0x90205c)}, {0.80, Hex(0xf08838)}, {1.00, Hex(0xfff4c8)}};

const Gradient kSignatureGradient = {
    {0.0, Hex(0xffffff)}, {0.5, Hex(0xa0dcff)}, {1.0, Hex(0x4070e0)}};

// ---------------------------------------------------------------------------------------------
// Letter outlines. Glyphs are drawn on a grid 24 units tall; stems are 5 units wide and bars 4
// units tall. A shape is filled by the even-odd rule over its contours (so a counter is just a
// second contour) and a glyph is the union of its shapes.

struct Point {
  double x, y;
};
Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(Point a, double k) { return {a.x * k, a.y * k}; }
double Dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
double Cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }

using Contour = std::vector<Point>;
using Shape = std::vector<Contour>;

struct GlyphOutline {
  double width;
  std::vector<Shape> shapes;
};

constexpr double kCapHeight = 24;
constexpr double kLetterGap = 3;

Contour Octagon(double x0, double y0, double x1, double y1, double c) {
  return {{x0 + c, y0}, {x1 - c, y0}, {x1, y0 + c}, {x1, y1 - c},
          {x1 - c, y1}, {x0 + c, y1}, {x0, y1 - c}, {x0, y0 + c}};
}

GlyphOutline BigGlyph(char ch) {
  switch (ch) {
    case 'O':
      return {18, {{Octagon(0, 0, 18, 24, 4), Octagon(5, 4, 13, 20, 1.5)}}};
    case 'Q':
      return {18,
              {{Octagon(0, 0, 18, 24, 4), Octagon(5, 4, 13, 20, 1.5)},
               {{{10.5, 19.5}, {16, 19.5}, {22, 27}, {16.5, 27}}}}};
    case 'U':
      return {18,
              {{{{0, 0},
                 {5, 0},
                 {5, 18.5},
                 {6.5, 20},
                 {11.5, 20},
                 {13, 18.5},
                 {13, 0},
                 {18, 0},
                 {18, 20},
                 {14, 24},
                 {4, 24},
                 {0, 20}}}}};
    case 'I':
      return {5, {{{{0, 0}, {5, 0}, {5, 24}, {0, 24}}}}};
    case 'L':
      return {15, {{{{0, 0}, {5, 0}, {5, 20}, {15, 20}, {15, 24}, {0, 24}}}}};
    case 'B':
      return {18,
              {{{{0, 0},
                 {14, 0},
                 {17, 3},
                 {17, 9.5},
                 {15, 12},
                 {18, 14.5},
                 {18, 21},
                 {15, 24},
                 {0, 24}},
                {{5, 4}, {11, 4}, {12, 5}, {12, 9}, {11, 10}, {5, 10}},
                {{5, 14}, {12, 14}, {13, 15}, {13, 19}, {12, 20}, {5, 20}}}}};
    case 'R':
      return {18,
              {{{{0, 0}, {14, 0}, {17, 3}, {17, 11}, {14, 14}, {5, 14}, {5, 24}, {0, 24}},
                {{5, 4}, {11, 4}, {12, 5}, {12, 9}, {11, 10}, {5, 10}}},
               {{{8.5, 12.5}, {13.5, 12.5}, {18, 24}, {13, 24}}}}};
    case 'T':
      return {18,
              {{{{0, 0}, {18, 0}, {18, 4}, {11.5, 4}, {11.5, 24}, {6.5, 24}, {6.5, 4}, {0, 4}}}}};
    case 'E':
      return {15,
              {{{{0, 0},
                 {15, 0},
                 {15, 4},
                 {5, 4},
                 {5, 10},
                 {13, 10},
                 {13, 14},
                 {5, 14},
                 {5, 20},
                 {15, 20},
                 {15, 24},
                 {0, 24}}}}};
    case 'A':
      return {18,
              {{{{4, 0},
                 {14, 0},
                 {18, 4},
                 {18, 24},
                 {13, 24},
                 {13, 16},
                 {5, 16},
                 {5, 24},
                 {0, 24},
                 {0, 4}},
                {{5, 5.5}, {6.5, 4}, {11.5, 4}, {13, 5.5}, {13, 12}, {5, 12}}}}};
    case 'M':
      return {24,
              {{{{0, 0},
                 {6, 0},
                 {12, 7.5},
                 {18, 0},
                 {24, 0},
                 {24, 24},
                 {19, 24},
                 {19, 7.5},
                 {13.5, 14.4},
                 {10.5, 14.4},
                 {5, 7.5},
                 {5, 24},
                 {0, 24}}}}};
    default:
      Fail(std::string("no outline for letter '") + ch + "'");
  }
}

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

struct Segment {
  Point a, b;
};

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
        std::vector<double> cuts = {0.0, 1.0};
        for (std::size_t o = 0; o < shapes.size(); ++o) {
          if (o == s) continue;
          for (const Contour& oc : shapes[o]) {
            for (std::size_t k = 0; k < oc.size(); ++k) {
              const Point p = oc[k], pq = oc[(k + 1) % oc.size()] - p;
              const double denom = Cross(ab, pq);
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

// ---------------------------------------------------------------------------------------------
// Placed text.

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

double TextWidth(const std::string& text) {
  double w = 0;
  for (char ch : text) w += BigGlyph(ch).width;
  return w + kLetterGap * static_cast<double>(text.size() - 1);
}

Logo PlaceText(const std::string& text, double center_x, double top, double scale, double bevel,
               Point shadow, Material material, const Gradient* gradient) {
  Logo logo{{}, top, kCapHeight * scale, bevel, shadow, material, gradient, 0, 0};
  const double left = center_x - TextWidth(text) * scale / 2;
  logo.x0 = left;
  double pen = left;
  for (char ch : text) {
    const GlyphOutline outline = BigGlyph(ch);
    PlacedGlyph g;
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
  logo.x1 = pen - kLetterGap * scale;
  return logo;
}

const PlacedGlyph* GlyphAt(const Logo& logo, Point p) {
  for (const PlacedGlyph& g : logo.glyphs) {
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
  if (depth < logo.bevel && depth > 1e-9) {
    const Point out = (nearest - p) * (1.0 / depth);
    const double len = std::sqrt(out.x * out.x + out.y * out.y + 1.0);
    nx = out.x / len;
    ny = out.y / len;
    nz = 1.0 / len;
  }
  const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz) / lz;
  // Half vector between the light and the viewer.
  const double hx = lx, hy = ly, hz = lz + 1.0;
  const double hlen = std::sqrt(hx * hx + hy * hy + hz * hz);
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

// ---------------------------------------------------------------------------------------------
// The small signature font: 5x7 cells, drawn bold (each dot also lights its right neighbour).

struct SmallGlyph {
  char ch;
  std::array<const char*, 7> rows;
};

constexpr std::array<SmallGlyph, 10> kSmallFont = {{
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'\'', {"..#..", "..#..", ".#...", ".....", ".....", ".....", "....."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
}};

constexpr int kSmallAdvance = 7;

const SmallGlyph& SmallGlyphFor(char ch) {
  for (const SmallGlyph& g : kSmallFont) {
    if (g.ch == ch) return g;
  }
  Fail(std::string("no small glyph for '") + ch + "'");
}

// ---------------------------------------------------------------------------------------------
// Canvas in true colour, with the material of each pixel.

struct Canvas {
  std::vector<Rgb> color = std::vector<Rgb>(kPixels);
  std::vector<int> material = std::vector<int>(kPixels, kNoMaterial);

  bool IsBackground(int x, int y) const { return material[y * kWidth + x] == kNoMaterial; }
  void Put(int x, int y, Rgb c, int m) {
    color[y * kWidth + x] = Clamp01(c);
    material[y * kWidth + x] = m;
  }
};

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
        if (votes[m] > 0 && (best == kNoMaterial || votes[m] > votes[best])) best = m;
      }
      if (best != kNoMaterial) canvas.Put(x, y, sum * (1.0 / kSamplesPerPixel), best);
    }
  }
}

// Three-row copper lines that run out of the dark towards the lettering.
void DrawLine(Canvas& canvas, int y, int outer_x, int inner_x) {
  const int step = inner_x > outer_x ? 1 : -1;
  const int length = std::abs(inner_x - outer_x);
  for (int i = 0; i <= length; ++i) {
    const int x = outer_x + i * step;
    const double t = static_cast<double>(i) / length;
    const Rgb c = Sample(kLineGradient, t);
    canvas.Put(x, y, c, kAccent);
    if (i % 2 == 0 || t > 0.5) {
      canvas.Put(x, y - 1, c * (0.18 + 0.22 * t), kAccent);
      canvas.Put(x, y + 1, c * (0.12 + 0.18 * t), kAccent);
    }
  }
}

void DrawSignature(Canvas& canvas, const std::string& text, int center_x, int top) {
  const int width = static_cast<int>(text.size()) * kSmallAdvance - 1;
  const int left = center_x - width / 2;
  // Shadow pass first, then the lettering over it.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const SmallGlyph& g = SmallGlyphFor(text[i]);
      for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 5; ++col) {
          if (g.rows[row][col] != '#') continue;
          for (int dx = 0; dx < 2; ++dx) {
            const int x = left + static_cast<int>(i) * kSmallAdvance + col + dx;
            const int y = top + row;
            if (pass == 0) {
              canvas.Put(x + 1, y + 1, Hex(0x28145a), kAccent);
            } else {
              const Rgb c = Sample(kSignatureGradient, row / 6.0);
              canvas.Put(x, y, dx == 0 ? c : c * 0.82, kAccent);
            }
          }
        }
      }
    }
  }
}

// A four-pointed star of light added on top of whatever is there.
void DrawGlint(Canvas& canvas, int cx, int cy, int arm) {
  for (int dy = -arm; dy <= arm; ++dy) {
    for (int dx = -arm; dx <= arm; ++dx) {
      const int ax = std::abs(dx), ay = std::abs(dy);
      double v = 0;
      if (ay == 0) v = 1.0 - static_cast<double>(ax) / (arm + 1);
      if (ax == 0) v = std::max(v, 1.0 - static_cast<double>(ay) / (arm + 1));
      if (ax == 1 && ay == 1) v = 0.45;
      if ((ax == 1 && ay == 2) || (ax == 2 && ay == 1)) v = 0.12;
      if (v <= 0) continue;
      v *= v;
      const int x = cx + dx, y = cy + dy;
      const int i = y * kWidth + x;
      const int m = canvas.material[i] == kNoMaterial ? kAccent : canvas.material[i];
      canvas.Put(x, y, canvas.color[i] + Hex(0xf0faff) * v, m);
    }
  }
}

struct Rect {
  int x0, y0, x1, y1;
  bool Contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// A sparse field of single-pixel stars, kept clear of everything else. None go inside the
// lettering's bounds either: seen through a counter they read as specks of dirt.
void DrawStars(Canvas& canvas, int count, const std::vector<Rect>& keep_out) {
  std::uint32_t seed = 0x51ab0e97u;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 16;
  };
  int placed = 0;
  for (int attempt = 0; attempt < 4000 && placed < count; ++attempt) {
    const int x = 3 + static_cast<int>(next() % (kWidth - 6));
    const int y = 3 + static_cast<int>(next() % (kHeight - 6));
    const std::uint32_t r = next() % 256;
    bool clear = true;
    for (int dy = -3; dy <= 3 && clear; ++dy) {
      for (int dx = -3; dx <= 3 && clear; ++dx) clear = canvas.IsBackground(x + dx, y + dy);
    }
    for (const Rect& area : keep_out) clear = clear && !area.Contains(x, y);
    if (!clear) continue;
    const double level = 0.22 + 0.78 * (r / 255.0) * (r / 255.0);
    const Rgb tint = Mix(Hex(0x8cb0ff), Hex(0xffffff), r / 255.0);
    canvas.Put(x, y, tint * level, kAccent);
    if (r > 236) {
      const Rgb arm = tint * (level * 0.3);
      canvas.Put(x - 1, y, arm, kAccent);
      canvas.Put(x + 1, y, arm, kAccent);
      canvas.Put(x, y - 1, arm, kAccent);
      canvas.Put(x, y + 1, arm, kAccent);
    }
    ++placed;
  }
}

// ---------------------------------------------------------------------------------------------
// Colour reduction: median cut that starts with one box per material and never merges them,
// followed by a few nearest-colour passes inside each material.

constexpr int kLevels = 1023;                               // working precision per channel
constexpr std::array<std::int64_t, 3> kWeight = {3, 4, 2};  // rough perceptual channel weights

using Color10 = std::array<int, 3>;

struct Box {
  int material;
  std::vector<int> members;  // indices into the list of coloured pixels
};

double BoxError(const Box& box, const std::vector<Color10>& colors, int* axis) {
  double total = 0, widest = -1;
  *axis = 0;
  const auto n = static_cast<std::int64_t>(box.members.size());
  for (int c = 0; c < 3; ++c) {
    std::int64_t sum = 0, sq = 0;
    for (int i : box.members) {
      sum += colors[i][c];
      sq += static_cast<std::int64_t>(colors[i][c]) * colors[i][c];
    }
    const double err =
        static_cast<double>(kWeight[c] * (n * sq - sum * sum)) / static_cast<double>(n);
    total += err;
    if (err > widest) {
      widest = err;
      *axis = c;
    }
  }
  return total;
}

// Splits at the median of the chosen axis, moved to the nearest place where the value changes.
bool SplitBox(Box& box, const std::vector<Color10>& colors, int axis, Box* out) {
  std::vector<int>& m = box.members;
  std::sort(m.begin(), m.end(), [&](int a, int b) {
    if (colors[a][axis] != colors[b][axis]) return colors[a][axis] < colors[b][axis];
    if (colors[a] != colors[b]) return colors[a] < colors[b];
    return a < b;
  });
  const std::size_t half = m.size() / 2;
  std::size_t cut = 0;
  for (std::size_t d = 0; d <= m.size() && cut == 0; ++d) {
    for (std::size_t k : {half - std::min(d, half), half + d}) {
      if (k > 0 && k < m.size() && colors[m[k - 1]][axis] != colors[m[k]][axis]) {
        cut = k;
        break;
      }
    }
  }
  if (cut == 0) return false;
  out->material = box.material;
  out->members.assign(m.begin() + static_cast<std::ptrdiff_t>(cut), m.end());
  m.resize(cut);
  return true;
}

struct Reduction {
  std::vector<int> cluster_of;  // per coloured pixel
  std::vector<int> cluster_material;
};

Reduction Reduce(const std::vector<Color10>& colors, const std::vector<int>& materials,
                 int clusters) {
  std::vector<Box> boxes;
  for (int mat = 0; mat < kMaterialCount; ++mat) {
    Box b{mat, {}};
    for (std::size_t i = 0; i < colors.size(); ++i) {
      if (materials[i] == mat) b.members.push_back(static_cast<int>(i));
    }
    if (!b.members.empty()) boxes.push_back(b);
  }
  std::vector<bool> splittable(boxes.size(), true);
  while (static_cast<int>(boxes.size()) < clusters) {
    int pick = -1, pick_axis = 0;
    double pick_err = -1;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (!splittable[i] || boxes[i].members.size() < 2) continue;
      int axis = 0;
      const double err = BoxError(boxes[i], colors, &axis);
      if (err > pick_err) {
        pick = static_cast<int>(i);
        pick_err = err;
        pick_axis = axis;
      }
    }
    if (pick < 0) Fail("picture has too few distinct colours to fill the palette");
    Box extra;
    bool done = false;
    for (int k = 0; k < 3 && !done; ++k) {
      done = SplitBox(boxes[pick], colors, (pick_axis + k) % 3, &extra);
    }
    if (done) {
      boxes.push_back(extra);
      splittable.push_back(true);
    } else {
      splittable[pick] = false;
    }
  }

  Reduction r;
  r.cluster_of.assign(colors.size(), 0);
  for (std::size_t b = 0; b < boxes.size(); ++b) {
    r.cluster_material.push_back(boxes[b].material);
    for (int i : boxes[b].members) r.cluster_of[i] = static_cast<int>(b);
  }

  // Nearest-colour passes, restricted to each pixel's own material. A cluster that empties takes
  // over the pixel of its material that is worst served, so every entry stays in use.
  const int n = static_cast<int>(boxes.size());
  for (int pass = 0; pass < 6; ++pass) {
    std::vector<std::array<std::int64_t, 3>> sum(n, {0, 0, 0});
    std::vector<std::int64_t> count(n, 0);
    for (std::size_t i = 0; i < colors.size(); ++i) {
      for (int c = 0; c < 3; ++c) sum[r.cluster_of[i]][c] += colors[i][c];
      ++count[r.cluster_of[i]];
    }
    std::vector<Color10> mean(n);
    for (int k = 0; k < n; ++k) {
      for (int c = 0; c < 3; ++c) {
        mean[k][c] = static_cast<int>((2 * sum[k][c] + count[k]) / (2 * count[k]));
      }
    }
    auto dist = [&](const Color10& a, const Color10& b) {
      std::int64_t d = 0;
      for (int c = 0; c < 3; ++c) d += kWeight[c] * (a[c] - b[c]) * (a[c] - b[c]);
      return d;
    };
    std::vector<int> next(colors.size());
    std::vector<std::int64_t> next_count(n, 0);
    for (std::size_t i = 0; i < colors.size(); ++i) {
      int best = r.cluster_of[i];
      std::int64_t best_d = dist(colors[i], mean[best]);
      for (int k = 0; k < n; ++k) {
        if (r.cluster_material[k] != materials[i]) continue;
        const std::int64_t d = dist(colors[i], mean[k]);
        if (d < best_d || (d == best_d && k < best)) {
          best = k;
          best_d = d;
        }
      }
      next[i] = best;
      ++next_count[best];
    }
    for (int k = 0; k < n; ++k) {
      if (next_count[k] > 0) continue;
      int worst = -1;
      std::int64_t worst_d = -1;
      for (std::size_t i = 0; i < colors.size(); ++i) {
        if (materials[i] != r.cluster_material[k] || next_count[next[i]] < 2) continue;
        const std::int64_t d = dist(colors[i], mean[next[i]]);
        if (d > worst_d) {
          worst = static_cast<int>(i);
          worst_d = d;
        }
      }
      if (worst < 0) Fail("cannot keep every palette entry in use");
      --next_count[next[worst]];
      next[worst] = k;
      next_count[k] = 1;
    }
    r.cluster_of = next;
  }
  return r;
}

// ---------------------------------------------------------------------------------------------

struct Artwork {
  std::vector<std::uint8_t> picture = std::vector<std::uint8_t>(kPixels, kBackgroundIndex);
  std::vector<std::uint8_t> palette = std::vector<std::uint8_t>(768, 0);
};

Artwork Make() {
  constexpr double kCenter = kWidth / 2.0;
  const Logo quilbor =
      PlaceText("QUILBOR", kCenter, 38, 1.8, 2.8, {3, 3}, kChrome, &kChromeGradient);
  const Logo team = PlaceText("TEAM", kCenter, 104, 1.4, 2.3, {3, 3}, kSunset, &kSunsetGradient);

  Canvas canvas;
  DrawLogos({quilbor, team}, canvas);
  const int line_y = static_cast<int>(team.top + team.height / 2);
  DrawLine(canvas, line_y, 18, static_cast<int>(team.x0) - 9);
  DrawLine(canvas, line_y, kWidth - 19, static_cast<int>(team.x1) + 9);
  DrawSignature(canvas, "KELVRA '97", static_cast<int>(kCenter), 154);
  DrawGlint(canvas, static_cast<int>(quilbor.x0) + 4, static_cast<int>(quilbor.top) + 3, 6);
  DrawGlint(canvas, static_cast<int>(team.x1) - 2, static_cast<int>(team.top) + 2, 5);
  std::vector<Rect> keep_out;
  for (const Logo* logo : {&quilbor, &team}) {
    keep_out.push_back({static_cast<int>(logo->x0) - 6, static_cast<int>(logo->top) - 6,
                        static_cast<int>(logo->x1) + 8,
                        static_cast<int>(logo->top + logo->height) + 8});
  }
  DrawStars(canvas, 70, keep_out);

  // Reduce the coloured pixels to the palette ramps.
  std::vector<int> where;
  std::vector<Color10> colors;
  std::vector<int> materials;
  for (int i = 0; i < kPixels; ++i) {
    if (canvas.material[i] == kNoMaterial) continue;
    const Rgb c = canvas.color[i];
    where.push_back(i);
    colors.push_back({static_cast<int>(std::lround(c.r * kLevels)),
                      static_cast<int>(std::lround(c.g * kLevels)),
                      static_cast<int>(std::lround(c.b * kLevels))});
    materials.push_back(canvas.material[i]);
  }
  const Reduction r = Reduce(colors, materials, kRampEntries);
  const int n = static_cast<int>(r.cluster_material.size());

  // Palette colour of each cluster in the DAC's 6-bit range.
  std::vector<std::array<int, 3>> dac(n, {0, 0, 0});
  std::vector<std::array<std::int64_t, 3>> sum(n, {0, 0, 0});
  std::vector<std::int64_t> count(n, 0);
  for (std::size_t i = 0; i < colors.size(); ++i) {
    for (int c = 0; c < 3; ++c) sum[r.cluster_of[i]][c] += colors[i][c];
    ++count[r.cluster_of[i]];
  }
  for (int k = 0; k < n; ++k) {
    for (int c = 0; c < 3; ++c) {
      dac[k][c] =
          static_cast<int>((2 * 63 * sum[k][c] + kLevels * count[k]) / (2 * kLevels * count[k]));
    }
    // The faintest edge pixels would round to black; keep them a hair above it.
    if (dac[k][0] == 0 && dac[k][1] == 0 && dac[k][2] == 0) dac[k][2] = 1;
  }

  // Lay the clusters out material by material, each ramp dark to bright.
  std::vector<int> order(n);
  for (int k = 0; k < n; ++k) order[k] = k;
  auto luma = [&](int k) { return 299 * dac[k][0] + 587 * dac[k][1] + 114 * dac[k][2]; };
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    if (r.cluster_material[a] != r.cluster_material[b]) {
      return r.cluster_material[a] < r.cluster_material[b];
    }
    if (luma(a) != luma(b)) return luma(a) < luma(b);
    if (dac[a] != dac[b]) return dac[a] < dac[b];
    return a < b;
  });
  std::vector<int> index_of(n);
  Artwork art;
  for (int pos = 0; pos < n; ++pos) {
    const int index = kFirstRampIndex + pos;
    index_of[order[pos]] = index;
    for (int c = 0; c < 3; ++c)
      art.palette[index * 3 + c] = static_cast<std::uint8_t>(dac[order[pos]][c]);
  }
  // Spare ramp after the picture's entries: dim blue-grey up to white.
  const int spare_first = kFirstRampIndex + n;
  for (int index = spare_first; index < 256; ++index) {
    const int step = index - spare_first, steps = 255 - spare_first;
    const int v = 8 + (55 * step + steps / 2) / steps;
    art.palette[index * 3 + 0] = static_cast<std::uint8_t>(v);
    art.palette[index * 3 + 1] = static_cast<std::uint8_t>(v);
    art.palette[index * 3 + 2] = static_cast<std::uint8_t>(std::min(63, v + 6));
  }
  for (std::size_t i = 0; i < where.size(); ++i) {
    art.picture[where[i]] = static_cast<std::uint8_t>(index_of[r.cluster_of[i]]);
  }
  return art;
}

void SelfCheck(const Artwork& art) {
  Check(art.picture.size() == kPixels, "picture is 320x200 bytes");
  Check(art.palette.size() == 768, "palette is 256 RGB triples");
  for (std::uint8_t v : art.palette) Check(v <= 63, "palette components are 6-bit");
  for (int i = 0; i < 2; ++i) {
    Check(art.palette[i * 3] == 0 && art.palette[i * 3 + 1] == 0 && art.palette[i * 3 + 2] == 0,
          "entries 0 and 1 are black");
  }
  for (int i = 2; i < 256; ++i) {
    Check(art.palette[i * 3] != 0 || art.palette[i * 3 + 1] != 0 || art.palette[i * 3 + 2] != 0,
          "entry " + std::to_string(i) + " is not black");
  }

  std::array<int, 256> histogram{};
  for (std::uint8_t v : art.picture) ++histogram[v];
  Check(histogram[0] == 0, "index 0 never occurs in the picture");
  int distinct = 0;
  for (int i = 0; i < 256; ++i) {
    if (histogram[i] == 0) continue;
    ++distinct;
    Check(i >= 1 && i <= kLastPictureIndex, "picture indices are within 1..233");
  }
  Check(distinct == kDistinctIndices,
        "picture uses exactly 231 distinct indices (found " + std::to_string(distinct) + ")");
  const int background = histogram[kBackgroundIndex];
  Check(background > 51200 && background < 54000,
        "background covers just over 80% of the picture (found " + std::to_string(background) +
            " pixels)");
  for (int x = 0; x < kWidth; ++x) {
    Check(art.picture[x] == kBackgroundIndex, "top row is background");
    Check(art.picture[(kHeight - 1) * kWidth + x] == kBackgroundIndex, "bottom row is background");
  }
  for (int y = 0; y < kHeight; ++y) {
    Check(art.picture[y * kWidth] == kBackgroundIndex, "left column is background");
    Check(art.picture[y * kWidth + kWidth - 1] == kBackgroundIndex, "right column is background");
  }
}

void WriteFile(const char* path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) Fail(std::string("cannot write ") + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make-artwork PICTURE_OUT PALETTE_OUT\n");
    return 2;
  }
  const Artwork art = Make();
  SelfCheck(art);
  WriteFile(argv[1], art.picture);
  WriteFile(argv[2], art.palette);
  return 0;
}
