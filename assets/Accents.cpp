/*
 * Paints the decoration around the lettering straight onto the shared Canvas through Put. The
 * order of calls matters: DrawLine and DrawSignature overwrite what is there, DrawGlint adds light
 * to the colours it finds, and DrawStars accepts only spots that are still background, so it
 * avoids just what was drawn before it. The star field repeats exactly from run to run, since it
 * comes from a fixed seed.
 */
#include "assets/Accents.h"

namespace artwork {

namespace {

const Gradient kLineGradient = {
    {0.00, Hex(0x1c0418)}, {0.45, Hex(0x90205c)}, {0.80, Hex(0xf08838)}, {1.00, Hex(0xfff4c8)}};

const Gradient kSignatureGradient = {
    {0.0, Hex(0xffffff)}, {0.5, Hex(0xa0dcff)}, {1.0, Hex(0x4070e0)}};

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

// Five columns, one more for the bold dot on the right, and one blank between letters.
constexpr int kSmallAdvance = 7;

// A character outside the table ends the tool through Fail, so new signature text may need new
// rows in kSmallFont.
const SmallGlyph& SmallGlyphFor(char ch) {
  for (const SmallGlyph& g : kSmallFont) {
    if (g.ch == ch) return g;
  }
  Fail(std::string("no small glyph for '") + ch + "'");
}

}  // namespace

void DrawLine(Canvas& canvas, int y, int outer_x, int inner_x) {
  const int step = inner_x > outer_x ? 1 : -1;
  const int length = std::abs(inner_x - outer_x);
  for (int i = 0; i <= length; ++i) {
    const int x = outer_x + i * step;
    // t runs from 0 at outer_x to 1 at inner_x, whichever way the line points.
    const double t = static_cast<double>(i) / length;
    const Rgb c = Sample(kLineGradient, t);
    canvas.Put(x, y, c, kAccent);
    // The rows above and below are dotted over the outer half and solid over the inner one,
    // growing to 0.40 and 0.30 of the core colour at t = 1.
    if (i % 2 == 0 || t > 0.5) {
      canvas.Put(x, y - 1, c * (0.18 + 0.22 * t), kAccent);
      canvas.Put(x, y + 1, c * (0.12 + 0.18 * t), kAccent);
    }
  }
}

void DrawSignature(Canvas& canvas, const std::string& text, int center_x, int top) {
  // No blank column follows the last letter: two letters take 2 * 7 - 1 = 13 pixels.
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
              // In a run of dots the next column's full-strength dot paints over this dimmed one,
              // so only the right edge of a stroke stays at 0.82.
              canvas.Put(x, y, dx == 0 ? c : c * 0.82, kAccent);
            }
          }
        }
      }
    }
  }
}

void DrawGlint(Canvas& canvas, int cx, int cy, int arm) {
  for (int dy = -arm; dy <= arm; ++dy) {
    for (int dx = -arm; dx <= arm; ++dx) {
      const int ax = std::abs(dx), ay = std::abs(dy);
      double v = 0;
      // With arm = 3 the light along an axis falls 1, 0.75, 0.5, 0.25; the squaring below makes
      // that 1, 0.56, 0.25, 0.06.
      if (ay == 0) v = 1.0 - static_cast<double>(ax) / (arm + 1);
      if (ax == 0) v = std::max(v, 1.0 - static_cast<double>(ay) / (arm + 1));
      if (ax == 1 && ay == 1) v = 0.45;
      if ((ax == 1 && ay == 2) || (ax == 2 && ay == 1)) v = 0.12;
      if (v <= 0) continue;
      v *= v;
      const int x = cx + dx, y = cy + dy;
      const int i = y * kWidth + x;
      // A pixel that already has a material keeps it, so a glint on a letter stays in that
      // letter's share of the palette.
      const int m = canvas.material[i] == kNoMaterial ? kAccent : canvas.material[i];
      canvas.Put(x, y, canvas.color[i] + Hex(0xf0faff) * v, m);
    }
  }
}

void DrawStars(Canvas& canvas, int count, const std::vector<Rect>& keep_out) {
  std::uint32_t seed = 0x51ab0e97u;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    // The upper half is used because the low bits of such a generator repeat after short periods.
    return seed >> 16;
  };
  int placed = 0;
  // The attempt limit ends the search on a crowded canvas, so fewer than count stars may be
  // placed.
  for (int attempt = 0; attempt < 4000 && placed < count; ++attempt) {
    // x falls in 3..316 and y in 3..196, so the 7x7 neighbourhood tested below stays on the
    // canvas.
    const int x = 3 + static_cast<int>(next() % (kWidth - 6));
    const int y = 3 + static_cast<int>(next() % (kHeight - 6));
    const std::uint32_t r = next() % 256;
    bool clear = true;
    for (int dy = -3; dy <= 3 && clear; ++dy) {
      for (int dx = -3; dx <= 3 && clear; ++dx) clear = canvas.IsBackground(x + dx, y + dy);
    }
    for (const Rect& area : keep_out) clear = clear && !area.Contains(x, y);
    if (!clear) continue;
    // Squaring favours dim stars: r = 128 gives about 0.42, r = 255 gives 1.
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

}  // namespace artwork
