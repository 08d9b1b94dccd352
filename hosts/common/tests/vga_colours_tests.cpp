// The DAC's colours as the hosts show them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hosts/common/VgaColours.h"

namespace endscreen {
namespace {

// Scaling is by 255/63 with rounding to nearest, so 1 (4.05) becomes 4 and 32 (129.52) becomes
// 130. A plain shift left by two would leave full intensity at 252, short of white.
TEST(VgaColours, SixBitIntensitiesRoundToEightBits) {
  for (int v = 0; v < 64; ++v) {
    EXPECT_EQ(kDacTo8Bit[v], static_cast<int>(std::lround(v * 255.0 / 63.0))) << v;
  }
  EXPECT_EQ(kDacTo8Bit[0], 0);
  EXPECT_EQ(kDacTo8Bit[63], 255);
}

TEST(VgaColours, DefaultPaletteHasTheTextColoursGreysWheelAndBlacks) {
  const Palette p = DefaultVgaPalette();
  // Each entry is three consecutive bytes, red, green, blue, so entry 6 reads bytes 18 to 20.
  // Values stay on the DAC's 0 to 63 scale.
  auto entry = [&](int i) {
    return std::vector<int>{p.Bytes[i * 3], p.Bytes[i * 3 + 1], p.Bytes[i * 3 + 2]};
  };
  using V = std::vector<int>;
  EXPECT_EQ(entry(0), (V{0, 0, 0}));
  EXPECT_EQ(entry(6), (V{42, 21, 0}));  // brown, not dark yellow
  EXPECT_EQ(entry(15), (V{63, 63, 63}));
  EXPECT_EQ(entry(16), (V{0, 0, 0}));
  EXPECT_EQ(entry(31), (V{63, 63, 63}));
  EXPECT_EQ(entry(32), (V{0, 0, 63}));
  EXPECT_EQ(entry(40), (V{63, 0, 0}));
  EXPECT_EQ(entry(104), (V{0, 0, 28}));
  EXPECT_EQ(entry(176), (V{0, 0, 16}));
  EXPECT_EQ(entry(247), (V{11, 12, 16}));
  for (int i = 248; i < 256; ++i) EXPECT_EQ(entry(i), (V{0, 0, 0})) << i;
}

}  // namespace
}  // namespace endscreen
