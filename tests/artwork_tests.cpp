// The built-in picture and palette keep the properties the program relies on.
#include <gtest/gtest.h>

#include <set>

#include "video/PictureResource.h"

namespace endscreen {
namespace {

TEST(Artwork, PaletteHasExactlyTwoBlackEntriesAndStaysInTheDacRange) {
  for (int entry = 0; entry < kPaletteEntries; ++entry) {
    const uint8_t* rgb = StoredPalette.Bytes + entry * 3;
    // A colour component of the VGA DAC is 6 bits wide, so 63 is its largest value.
    for (int c = 0; c < 3; ++c) ASSERT_LE(rgb[c], 63);
    const bool black = rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0;
    // Checks both directions: entries 0 and 1 must be black, and no other entry may be.
    EXPECT_EQ(black, entry <= 1) << "entry " << entry;
  }
}

TEST(Artwork, PictureUses231IndicesOnABackgroundOfIndex1) {
  std::set<int> used;
  int background = 0;
  for (uint8_t index : StoredPicture.Pixels) {
    used.insert(index);
    background += index == 1;
  }
  EXPECT_EQ(used.size(), 231u);
  EXPECT_EQ(*used.begin(), 1) << "index 0 never occurs";
  EXPECT_LE(*used.rbegin(), 233);
  // Of the 64,000 pixels, more than 51,200 and fewer than 54,400 must be background.
  EXPECT_GT(background, kFrameBytes * 80 / 100);
  EXPECT_LT(background, kFrameBytes * 85 / 100);
  // The first and last rows and, below, the first and last columns must be pure background, so the
  // drawing never touches the edge.
  for (int x = 0; x < kFrameColumns; ++x) {
    EXPECT_EQ(StoredPicture.Pixels[x], 1);
    EXPECT_EQ(StoredPicture.Pixels[199 * kFrameColumns + x], 1);
  }
  for (int y = 0; y < kFrameRows; ++y) {
    EXPECT_EQ(StoredPicture.Pixels[y * kFrameColumns], 1);
    EXPECT_EQ(StoredPicture.Pixels[y * kFrameColumns + 319], 1);
  }
}

TEST(Artwork, PaletteFollowsThePictureDirectly) {
  // Compares addresses, not contents: even one byte of padding between the two objects would fail.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&StoredPalette),
            reinterpret_cast<const uint8_t*>(&StoredPicture) + kFrameBytes);
}

}  // namespace
}  // namespace endscreen
