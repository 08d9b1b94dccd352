// The icon against a model that knows nothing of overlaps: the picture's square and the icon laid
// on one fine grid (each picture pixel SIZE cells wide, each icon pixel 200), every cell counted.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "hosts/common/Icon.h"
#include "hosts/common/VgaColours.h"

namespace endscreen {
namespace {

constexpr int kColumns = kIconPictureColumns, kRows = kIconPictureRows, kLeft = 60;

struct Artwork {
  std::vector<uint8_t> Picture = std::vector<uint8_t>(kColumns * kRows, 0);
  std::vector<uint8_t> Palette = std::vector<uint8_t>(768, 0);
};

Artwork RandomArtwork(unsigned seed) {
  Artwork art;
  std::mt19937 random(seed);
  for (uint8_t& p : art.Picture) p = static_cast<uint8_t>(random());
  for (uint8_t& v : art.Palette) v = static_cast<uint8_t>(random() % 64);
  return art;
}

std::vector<uint8_t> Icon(const Artwork& art, int size) {
  std::vector<uint8_t> rgb(IconPixelBytes(size), 0xA5);
  EXPECT_TRUE(MakeIconPixels(art.Picture.data(), art.Palette.data(), size, rgb.data()));
  return rgb;
}

// Every cell of the fine grid counted: the mean of the 8-bit levels the hosts show under icon
// pixel (X, Y) (the DAC's table), rounded half up.
uint8_t ModelChannel(const Artwork& art, int size, int x, int y, int channel) {
  uint64_t sum = 0;
  for (int cy = y * kIconSquare; cy < (y + 1) * kIconSquare; ++cy) {
    for (int cx = x * kIconSquare; cx < (x + 1) * kIconSquare; ++cx) {
      const uint8_t index = art.Picture[(cy / size) * kColumns + kLeft + cx / size];
      sum += kDacTo8Bit[art.Palette[index * 3 + channel] & 63];
    }
  }
  const uint64_t cells = uint64_t{kIconSquare} * kIconSquare;
  return static_cast<uint8_t>((sum * 2 + cells) / (2 * cells));
}

TEST(Icon, MatchesTheCellCountingModelAtSizesThatDoNotDivideTheSquare) {
  const Artwork art = RandomArtwork(1);
  for (int size : {1, 3, 7, 16}) {
    const std::vector<uint8_t> rgb = Icon(art, size);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        for (int c = 0; c < 3; ++c) {
          ASSERT_EQ(rgb[(y * size + x) * 3 + c], ModelChannel(art, size, x, y, c))
              << "size " << size << " pixel " << x << "," << y << " channel " << c;
        }
      }
    }
  }
}

// At 200 each icon pixel is one picture pixel; at 400 each picture pixel is a 2x2 block.
TEST(Icon, OnePixelForOneAndBlocksWhenGrowing) {
  const Artwork art = RandomArtwork(2);
  for (int scale : {1, 2}) {
    const int size = kIconSquare * scale;
    const std::vector<uint8_t> rgb = Icon(art, size);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const uint8_t index = art.Picture[(y / scale) * kColumns + kLeft + x / scale];
        for (int c = 0; c < 3; ++c) {
          ASSERT_EQ(rgb[(y * size + x) * 3 + c], DacTo8Bit(art.Palette[index * 3 + c]))
              << "size " << size << " pixel " << x << "," << y;
        }
      }
    }
  }
}

// Only the middle square counts, and only the six bits the DAC takes: a picture of one colour
// inside the square, another outside, and the palette's upper bits set.
TEST(Icon, OnlyTheMiddleSquareAndTheDacsSixBits) {
  Artwork art;
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kColumns; ++x) {
      art.Picture[y * kColumns + x] = x >= kLeft && x < kLeft + kIconSquare ? 1 : 2;
    }
  }
  const uint8_t inside[3] = {0xC0 | 63, 0x40 | 21, 0x80 | 0};
  for (int c = 0; c < 3; ++c) art.Palette[3 + c] = inside[c];
  for (int c = 0; c < 3; ++c) art.Palette[6 + c] = 40;
  for (int size : {16, 48, 256, kIconMaxSize}) {
    const std::vector<uint8_t> rgb = Icon(art, size);
    for (size_t i = 0; i < rgb.size(); i += 3) {
      ASSERT_EQ(rgb[i], 255) << "size " << size;
      ASSERT_EQ(rgb[i + 1], DacTo8Bit(21)) << "size " << size;
      ASSERT_EQ(rgb[i + 2], 0) << "size " << size;
    }
  }
}

// The left half of the square bright, the right half dark: at 3 pixels the middle column covers
// both halves equally and is 127.5, rounded to 128.
TEST(Icon, AHalfCoveredPixelIsTheMeanRoundedHalfUp) {
  Artwork art;
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kIconSquare / 2; ++x) art.Picture[y * kColumns + kLeft + x] = 1;
  }
  art.Palette[3] = art.Palette[4] = art.Palette[5] = 63;
  const std::vector<uint8_t> rgb = Icon(art, 3);
  const uint8_t expected[3] = {255, 128, 0};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(rgb[(y * 3 + x) * 3], expected[x]) << x << "," << y;
  }
}

TEST(Icon, SizesOutOfRangeWriteNothing) {
  const Artwork art = RandomArtwork(3);
  for (int size : {0, -1, kIconMaxSize + 1}) {
    uint8_t rgb[3] = {1, 2, 3};
    EXPECT_FALSE(MakeIconPixels(art.Picture.data(), art.Palette.data(), size, rgb)) << size;
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 6) << size;
  }
}

}  // namespace
}  // namespace endscreen
