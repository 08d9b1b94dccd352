// What every part of make-artwork shares: the picture's size, the palette's layout, the materials
// a pixel can be of, and how the tool fails.
//
// Only +, -, *, / and sqrt are used on doubles (all correctly rounded under IEEE 754), and the
// colour reduction works on integers, so the output is the same bytes on every machine. Every unit
// includes this header first, so that what follows is compiled without fused multiply-adds.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Fused multiply-adds round differently from a multiply and an add, and whether a compiler fuses
// depends on the target; never fusing keeps the bytes the same on every machine.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

namespace artwork {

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

[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "make-artwork: %s\n", what.c_str());
  std::exit(1);
}

inline void Check(bool ok, const std::string& what) {
  if (!ok) Fail("self-check failed: " + what);
}

}  // namespace artwork
