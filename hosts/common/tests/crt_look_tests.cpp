// The monitor look: off it is the plain nearest-neighbour picture; on, every pixel is a palette
// colour (or a mixture of two neighbours) at full brightness or at the gap's, laid out on 400
// scanlines; and the whole look against golden images at two sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef ENDSCREEN_COMMON_HAVE_PNG
#include <png.h>
#endif

#include "hosts/common/CrtLook.h"
#include "hosts/common/VgaColours.h"

namespace endscreen {
namespace {

std::vector<uint32_t> DefaultColours() {
  const Palette palette = DefaultVgaPalette();
  std::vector<uint32_t> colours(256);
  for (int i = 0; i < 256; ++i) {
    colours[i] = uint32_t{DacTo8Bit(palette.Bytes[3 * i])} << 16 |
                 uint32_t{DacTo8Bit(palette.Bytes[3 * i + 1])} << 8 |
                 DacTo8Bit(palette.Bytes[3 * i + 2]);
  }
  return colours;
}

// A picture with wide bars, single-pixel detail and a ramp: colour bars of the 16 text colours
// over the top third, a one-pixel checkerboard of two colours and lone dots in the middle, and the
// default palette's hues across the bottom.
std::vector<uint8_t> FixturePicture(int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t index;
      if (y < height / 3) {
        index = static_cast<uint8_t>(x * 16 / width);
      } else if (y < 2 * height / 3) {
        index = (x + y) % 2 == 0 ? 14 : 1;
        if (x % 37 == 5 && y % 11 == 3) index = 15;
      } else {
        index = static_cast<uint8_t>(32 + x * 72 / width);
      }
      pixels[static_cast<size_t>(y) * width + x] = index;
    }
  }
  return pixels;
}

struct Drawn {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
  uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

Drawn DrawWith(CrtLook look, const std::vector<uint8_t>& source, int source_width,
               int source_height, int width, int height, const std::vector<uint32_t>& colours) {
  CrtScaler scaler;
  scaler.Configure(look, source_width, source_height, width, height);
  scaler.SetColours(colours.data(), static_cast<int>(colours.size()));
  Drawn drawn{width, height,
              std::vector<uint32_t>(static_cast<size_t>(width) * height, 0x12345678)};
  scaler.Draw(source.data(), drawn.Pixels.data());
  return drawn;
}

// Nearest sampling at the output pixels' centres, written out apart from the unit.
uint8_t NearestIndex(const std::vector<uint8_t>& source, int source_width, int source_height,
                     int width, int height, int x, int y) {
  const int sx = static_cast<int>(std::floor((x + 0.5) * source_width / width));
  const int sy = static_cast<int>(std::floor((y + 0.5) * source_height / height));
  return source[static_cast<size_t>(sy) * source_width + sx];
}

uint32_t Gap(uint32_t rgb) {
  uint32_t out = 0xFF000000u;
  for (int shift : {16, 8, 0}) {
    const auto c = static_cast<double>((rgb >> shift) & 0xFF);
    out |= static_cast<uint32_t>(std::lround(c * 0.4)) << shift;
  }
  return out;
}

struct Source {
  const char* Name;
  int Width, Height;
};
constexpr Source kGraphics{"graphics", 320, 200};
constexpr Source kText{"text", 720, 400};

struct SizeCase {
  Source From;
  int Width, Height;
};

// Whole and odd scales, below and above the gaps' threshold of 800 rows.
constexpr SizeCase kSizes[] = {
    {kGraphics, 320, 200}, {kGraphics, 640, 400},  {kGraphics, 1001, 750}, {kGraphics, 333, 217},
    {kGraphics, 640, 800}, {kGraphics, 1280, 960}, {kGraphics, 1067, 801}, {kGraphics, 1440, 1080},
    {kText, 720, 400},     {kText, 1000, 750},     {kText, 1440, 1080},    {kText, 720, 1213},
};

std::string Describe(const SizeCase& size) {
  return std::string(size.From.Name) + " at " + std::to_string(size.Width) + "x" +
         std::to_string(size.Height);
}

TEST(CrtLook, OffIsThePlainNearestPicture) {
  const std::vector<uint32_t> colours = DefaultColours();
  for (const SizeCase& size : kSizes) {
    SCOPED_TRACE(Describe(size));
    const auto source = FixturePicture(size.From.Width, size.From.Height);
    // The look off, and scanlines asked for where the output is too small for them.
    std::vector<CrtLook> plain_looks = {CrtLook{}};
    if (size.Height < 800) plain_looks.push_back({true, false});
    for (CrtLook look : plain_looks) {
      const Drawn drawn = DrawWith(look, source, size.From.Width, size.From.Height, size.Width,
                                   size.Height, colours);
      int differing = 0;
      for (int y = 0; y < size.Height; ++y) {
        for (int x = 0; x < size.Width; ++x) {
          const uint8_t index = NearestIndex(source, size.From.Width, size.From.Height, size.Width,
                                             size.Height, x, y);
          differing += drawn.At(x, y) != (0xFF000000u | colours[index]);
        }
      }
      EXPECT_EQ(differing, 0) << "scanlines " << look.Scanlines;
    }
  }
}

TEST(CrtLook, EveryPixelIsItsColourLitOrInTheGapOn400Scanlines) {
  const std::vector<uint32_t> colours = DefaultColours();
  for (const SizeCase& size : kSizes) {
    if (size.Height < 800) continue;
    SCOPED_TRACE(Describe(size));
    const auto source = FixturePicture(size.From.Width, size.From.Height);
    const Drawn drawn = DrawWith({true, false}, source, size.From.Width, size.From.Height,
                                 size.Width, size.Height, colours);
    // Each row is all lit or all gap; reading down, lit runs and gap runs alternate 400 times.
    int scanlines = 0;
    bool previous_gap = true;
    int run = 0, gap_run = 0;
    for (int y = 0; y < size.Height; ++y) {
      int lit = 0, gap = 0;
      for (int x = 0; x < size.Width; ++x) {
        const uint32_t colour =
            0xFF000000u | colours[NearestIndex(source, size.From.Width, size.From.Height,
                                               size.Width, size.Height, x, y)];
        lit += drawn.At(x, y) == colour;
        gap += drawn.At(x, y) == Gap(colour);
      }
      ASSERT_TRUE(lit == size.Width || gap == size.Width)
          << "row " << y << ": " << lit << " lit, " << gap << " gap pixels";
      // Black is both; the fixture has other colours in every row.
      const bool is_gap = lit != size.Width;
      if (!is_gap && previous_gap) {
        if (scanlines > 0) {
          // The scanline before: a third of its rows in the gap, at least one.
          EXPECT_EQ(gap_run, std::max(1, run / 3)) << "scanline " << scanlines - 1;
        }
        ++scanlines;
        run = gap_run = 0;
      }
      ++run;
      gap_run += is_gap;
      previous_gap = is_gap;
    }
    EXPECT_TRUE(previous_gap) << "the last scanline ends in its gap";
    EXPECT_EQ(scanlines, kCrtScanlines);
  }
}

// Two colours side by side, each half the picture wide: around the boundary, and only there, the
// soft blend mixes them, in the shares linear interpolation between pixel centres gives at that
// scale (in eighths, the neighbour's share, for the outputs of one source pixel in order).
TEST(CrtLook, TheSoftBlendMixesNeighboursInEighths) {
  struct Case {
    int Scale;
    std::vector<int> Shares;
  };
  const Case cases[] = {{1, {0}}, {2, {2, 2}}, {3, {3, 0, 3}}, {4, {3, 1, 1, 3}}};
  const uint32_t a = 0xC86432, b = 0x1E28FA;  // channel by channel, a mixes into b unevenly
  const std::vector<uint32_t> colours = {a, b};
  for (const Case& c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.Scale));
    std::vector<uint8_t> source(4 * 2);
    for (int y = 0; y < 2; ++y) source[y * 4 + 2] = source[y * 4 + 3] = 1;
    const Drawn drawn = DrawWith({false, true}, source, 4, 2, 4 * c.Scale, 2, colours);
    const auto mix = [](uint32_t own, uint32_t other, int share) {
      uint32_t out = 0xFF000000u;
      for (int shift : {16, 8, 0}) {
        const double v =
            (((own >> shift) & 0xFF) * (8.0 - share) + ((other >> shift) & 0xFF) * share) / 8;
        out |= static_cast<uint32_t>(std::floor(v + 0.5)) << shift;
      }
      return out;
    };
    for (int pixel = 0; pixel < 4; ++pixel) {
      const uint32_t own = pixel < 2 ? a : b;
      for (int k = 0; k < c.Scale; ++k) {
        const int x = pixel * c.Scale + k;
        // Only pixels 1 and 2 have a neighbour of the other colour, on their near side.
        const bool toward_other =
            (pixel == 1 && 2 * k + 1 > c.Scale) || (pixel == 2 && 2 * k + 1 < c.Scale);
        const uint32_t want =
            toward_other ? mix(own, pixel == 1 ? b : a, c.Shares[k]) : 0xFF000000u | own;
        EXPECT_EQ(drawn.At(x, 0), want) << "column " << x;
        EXPECT_EQ(drawn.At(x, 1), drawn.At(x, 0));
      }
    }
  }
}

TEST(CrtLook, GapRowsAreTheirScanlinesLitRowsDarkened) {
  const std::vector<uint32_t> colours = DefaultColours();
  for (CrtLook look : {CrtLook{true, false}, CrtLook{true, true}}) {
    for (const SizeCase& size : kSizes) {
      if (size.Height < 800) continue;
      SCOPED_TRACE(Describe(size) + (look.Soft ? ", soft" : ""));
      const auto source = FixturePicture(size.From.Width, size.From.Height);
      const Drawn drawn = DrawWith(look, source, size.From.Width, size.From.Height, size.Width,
                                   size.Height, colours);
      CrtScaler layout;
      layout.Configure(look, size.From.Width, size.From.Height, size.Width, size.Height);
      int lit_row = -1;
      int mismatches = 0;
      for (int y = 0; y < size.Height; ++y) {
        if (!layout.GapRow(y)) {
          lit_row = y;
          continue;
        }
        ASSERT_GE(lit_row, 0);
        for (int x = 0; x < size.Width; ++x)
          mismatches += drawn.At(x, y) != Gap(drawn.At(x, lit_row));
      }
      EXPECT_EQ(mismatches, 0);
    }
  }
}

// A host that redraws only what changed (the window's text screen, cell by cell) gets the same
// picture as one that redraws everything.
TEST(CrtLook, RedrawingTheChangedAreaEqualsRedrawingAll) {
  const std::vector<uint32_t> colours = DefaultColours();
  for (CrtLook look : {CrtLook{}, CrtLook{true, false}, CrtLook{true, true}}) {
    SCOPED_TRACE(std::string("scanlines ") + (look.Scanlines ? "on" : "off") + ", soft " +
                 (look.Soft ? "on" : "off"));
    auto source = FixturePicture(720, 400);
    CrtScaler scaler;
    scaler.Configure(look, 720, 400, 1013, 811);
    scaler.SetColours(colours.data());
    std::vector<uint32_t> patched(1013 * 811), whole(patched.size());
    scaler.Draw(source.data(), patched.data());
    // A cell of 9x16 and a single pixel at the right edge change.
    for (int y = 48; y < 64; ++y) {
      for (int x = 90; x < 99; ++x) source[y * 720 + x] = 12;
    }
    source[399 * 720 + 719] = 9;
    constexpr int kChanged[][4] = {{90, 48, 9, 16}, {719, 399, 1, 1}};
    for (const auto& area : kChanged) {
      int x0, y0, x1, y1;
      scaler.OutputArea(area[0], area[1], area[2], area[3], x0, y0, x1, y1);
      scaler.Draw(source.data(), x0, y0, x1, y1, patched.data(), 1013);
    }
    scaler.Draw(source.data(), whole.data());
    EXPECT_EQ(patched, whole);
  }
}

// ---- Golden images -------------------------------------------------------------------------

#ifdef ENDSCREEN_COMMON_HAVE_PNG

std::string GoldenPath(int width, int height) {
  return std::string(ENDSCREEN_COMMON_GOLDEN_DIR) + "/crt_" + std::to_string(width) + "x" +
         std::to_string(height) + ".png";
}

bool WritePng(const std::string& path, const Drawn& drawn) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(drawn.Width);
  image.height = static_cast<png_uint_32>(drawn.Height);
  image.format = PNG_FORMAT_BGRA;  // the words 0xAARRGGBB, little-endian in memory
  return png_image_write_to_file(&image, path.c_str(), 0, drawn.Pixels.data(), 0, nullptr) != 0;
}

bool ReadPng(const std::string& path, Drawn& drawn) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_BGRA;
  drawn.Width = static_cast<int>(image.width);
  drawn.Height = static_cast<int>(image.height);
  drawn.Pixels.assign(static_cast<size_t>(drawn.Width) * drawn.Height, 0);
  return png_image_finish_read(&image, nullptr, drawn.Pixels.data(), 0, nullptr) != 0;
}

// The diff shows the expected picture dimmed, with every pixel that differs in red.
void WriteDiff(const Drawn& expected, const Drawn& actual, const std::string& path) {
  Drawn diff = actual;
  for (size_t i = 0; i < diff.Pixels.size(); ++i) {
    const bool same = i < expected.Pixels.size() && expected.Pixels[i] == actual.Pixels[i];
    diff.Pixels[i] = same ? 0xFF000000u | ((actual.Pixels[i] >> 2) & 0x3F3F3F) : 0xFFFF0000u;
  }
  WritePng(path, diff);
}

TEST(CrtLook, TheWholeLookMatchesTheGoldenImages) {
  // Whole scales (2 rows a scanline, 2x across) and odd ones (2.7 rows a scanline, 3x across).
  const std::vector<uint32_t> colours = DefaultColours();
  const auto source = FixturePicture(320, 200);
  const char* update = std::getenv("ENDSCREEN_UPDATE_GOLDEN");
  for (auto [width, height] : {std::pair{640, 800}, std::pair{960, 1080}}) {
    const std::string path = GoldenPath(width, height);
    SCOPED_TRACE(path);
    const Drawn drawn = DrawWith({true, true}, source, 320, 200, width, height, colours);
    if (update != nullptr && std::string(update) == "1") {
      ASSERT_TRUE(WritePng(path, drawn));
      continue;
    }
    Drawn golden;
    ASSERT_TRUE(ReadPng(path, golden))
        << path << " is missing: run with ENDSCREEN_UPDATE_GOLDEN=1 to make it";
    ASSERT_EQ(golden.Width, width);
    ASSERT_EQ(golden.Height, height);
    if (golden.Pixels != drawn.Pixels) {
      const std::string diff =
          "crt_" + std::to_string(width) + "x" + std::to_string(height) + ".diff.png";
      WriteDiff(golden, drawn, diff);
      ADD_FAILURE() << "the picture differs from " << path << "; " << diff
                    << " marks the pixels in red";
    }
  }
  if (update != nullptr && std::string(update) == "1") GTEST_SKIP() << "golden images written";
}

#endif

}  // namespace
}  // namespace endscreen
