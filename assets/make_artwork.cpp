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
// The tool's parts: Artwork.h (the picture's shape and materials), Colour.h (true colour, gradients
// and the canvas), Outlines.cpp (the letters' polygons), Lettering.cpp (placing and shading them),
// Accents.cpp (lines, signature, glints, stars) and ColourReduction.cpp (the median cut). This file
// lays out the scene and the palette, checks the result and writes it.

#include <fstream>

#include "assets/Accents.h"
#include "assets/Artwork.h"
#include "assets/ColourReduction.h"
#include "assets/Lettering.h"

namespace artwork {
namespace {

// Sky, a white horizon and warm ground: the classic chrome reflection.
const Gradient kChromeGradient = {
    {0.00, Hex(0x182c80)},  {0.20, Hex(0x3062cc)}, {0.42, Hex(0x96d2ff)}, {0.53, Hex(0xf4fcff)},
    {0.545, Hex(0x3c1c10)}, {0.70, Hex(0x8a4418)}, {0.86, Hex(0xe0923e)}, {1.00, Hex(0xfff0c4)}};

const Gradient kSunsetGradient = {{0.00, Hex(0xfff8d8)},
                                  {0.30, Hex(0xffc848)},
                                  {0.58, Hex(0xe8601c)},
                                  {0.82, Hex(0xa01c54)},
                                  {1.00, Hex(0x581058)}};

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
}  // namespace artwork

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make-artwork PICTURE_OUT PALETTE_OUT\n");
    return 2;
  }
  const artwork::Artwork art = artwork::Make();
  artwork::SelfCheck(art);
  artwork::WriteFile(argv[1], art.picture);
  artwork::WriteFile(argv[2], art.palette);
  return 0;
}
