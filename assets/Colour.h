// Colour as the picture is drawn in it, before the palette: true colour in doubles (0..1 per
// channel), gradients through colour stops, and the canvas of the whole picture with each pixel's
// material.
#pragma once

#include "assets/Artwork.h"

namespace artwork {

struct Rgb {
  double r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator*(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }
inline Rgb Mix(Rgb a, Rgb b, double t) { return a * (1.0 - t) + b * t; }
inline double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
inline Rgb Clamp01(Rgb c) { return {Clamp01(c.r), Clamp01(c.g), Clamp01(c.b)}; }

constexpr Rgb Hex(std::uint32_t v) {
  return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0};
}

struct Stop {
  double t;
  Rgb c;
};
using Gradient = std::vector<Stop>;

inline Rgb Sample(const Gradient& g, double t) {
  if (t <= g.front().t) return g.front().c;
  for (std::size_t i = 1; i < g.size(); ++i) {
    if (t <= g[i].t) return Mix(g[i - 1].c, g[i].c, (t - g[i - 1].t) / (g[i].t - g[i - 1].t));
  }
  return g.back().c;
}

// The picture in true colour, with the material of each pixel (kNoMaterial: background).
struct Canvas {
  std::vector<Rgb> color = std::vector<Rgb>(kPixels);
  std::vector<int> material = std::vector<int>(kPixels, kNoMaterial);

  bool IsBackground(int x, int y) const { return material[y * kWidth + x] == kNoMaterial; }
  void Put(int x, int y, Rgb c, int m) {
    color[y * kWidth + x] = Clamp01(c);
    material[y * kWidth + x] = m;
  }
};

}  // namespace artwork
