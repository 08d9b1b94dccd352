// The video services: which BIOS functions they issue, and what the display does.
#include <gtest/gtest.h>

#include "bios/PcBios.h"
#include "hosts/common/VgaColours.h"
#include "hosts/headless/HeadlessRecord.h"
#include "video/VideoServices.h"

namespace endscreen {
namespace {

// The members are built in the order of their declaration, and each is handed the one before it:
// the host reports to record_, the BIOS works on the host, and the services work on the BIOS.
class VideoServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    video_.InitVideoServices();
    // The values stay within the 0 to 63 of a VGA colour level and neighbours differ (1, 6, 11 and
    // so on), so a load from the wrong offset shows.
    for (int i = 0; i < kPaletteBytes; ++i) table_[i] = static_cast<uint8_t>((i * 5 + 1) % 64);
  }
  const std::vector<std::string>& Calls() { return record_.Calls; }

  HeadlessRecord record_;
  HeadlessHost host_{[this] {
    HeadlessSetup setup;
    setup.Observer = &record_;
    return setup;
  }()};
  PcBios bios_{host_};
  VideoServices video_{bios_};
  uint8_t table_[kPaletteBytes]{};
};

TEST_F(VideoServicesTest, PaletteLoadBeforeTheGraphicsModeDoesNothing) {
  EXPECT_FALSE(video_.GraphicsModeActive());
  // No mode has been entered yet, so the load must be dropped before it reaches the BIOS, leaving
  // no recorded call and the default colours.
  video_.LoadPaletteBlock(0, 256, table_);
  EXPECT_TRUE(Calls().empty());
  const Palette defaults = DefaultVgaPalette();
  EXPECT_TRUE(std::equal(defaults.Bytes, defaults.Bytes + kPaletteBytes,
                         host_.Record().FinalColours.Bytes));
}

TEST_F(VideoServicesTest, GraphicsModeClearsTheFrameAndLetsPaletteLoadsThrough) {
  host_.DisplayFrame().Pixels[1234] = 77;
  video_.EnterGraphicsMode();
  EXPECT_TRUE(video_.GraphicsModeActive());
  EXPECT_EQ(video_.VideoRegisters().AX, 0x0013);
  for (uint8_t pixel : host_.DisplayFrame().Pixels) ASSERT_EQ(pixel, 0);
  video_.LoadPaletteBlock(0, 256, table_);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"mode 13", "colours 0 256"}));
  EXPECT_TRUE(std::equal(table_, table_ + kPaletteBytes, host_.Record().FinalColours.Bytes));
}

TEST_F(VideoServicesTest, PartialPaletteLoadChangesOnlyItsRegisters) {
  video_.EnterGraphicsMode();
  video_.LoadPaletteBlock(16, 16, table_);
  const Palette defaults = DefaultVgaPalette();
  const uint8_t* now = host_.Record().FinalColours.Bytes;
  for (int i = 0; i < kPaletteBytes; ++i) {
    // A colour register is three bytes, so registers 16 to 31 are bytes 48 to 95. The table is
    // read from its start: byte 48 must equal table_[0].
    const bool loaded = i >= 16 * 3 && i < 32 * 3;
    ASSERT_EQ(now[i], loaded ? table_[i - 16 * 3] : defaults.Bytes[i]) << i;
  }
  EXPECT_EQ(video_.VideoRegisters().BX, 16);
  EXPECT_EQ(video_.VideoRegisters().CX, 16);
}

TEST_F(VideoServicesTest, BlankingFillsOnlyItsFieldsAndShowsTheFrameWrittenMeanwhile) {
  video_.EnterGraphicsMode();
  video_.BlankDisplay();
  EXPECT_FALSE(host_.Record().Shown);
  EXPECT_EQ(video_.VideoRegisters().BX & 0xFF, 0x36);
  // The pixel and the palette both change while the display is blank, and the first picture seen
  // afterwards must already have both.
  host_.DisplayFrame().Pixels[0] = 5;
  video_.LoadPaletteBlock(0, 256, table_);
  video_.UnblankDisplay();
  EXPECT_TRUE(host_.Record().Shown);
  ASSERT_TRUE(host_.Record().FirstVisibleFrame.has_value());
  EXPECT_EQ((*host_.Record().FirstVisibleFrame)[0], 5);
  EXPECT_TRUE(
      std::equal(table_, table_ + kPaletteBytes, host_.Record().FirstVisibleColours->Bytes));
}

TEST_F(VideoServicesTest, UnblankWithoutBlankChangesNothingOnTheScreen) {
  video_.EnterGraphicsMode();
  video_.UnblankDisplay();
  EXPECT_TRUE(host_.Record().Shown);
  // With no blanking before it, the unblank brings nothing back into view, so no first visible
  // frame is recorded.
  EXPECT_FALSE(host_.Record().FirstVisibleFrame.has_value());
}

}  // namespace
}  // namespace endscreen
