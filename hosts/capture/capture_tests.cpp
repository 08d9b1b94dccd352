// The capture tool's pictures, checked against the headless host's record of the run and
// against files read back with giflib and libpng themselves.
#include "hosts/capture/capture_test_support.h"

namespace endscreen::capture_test {
namespace {

TEST_F(DefaultRun, EveryFrameIsShownOnceInTheStoredColoursTheBlankedFirstOneAtUnblank) {
  // Given the default run: the first frame is drawn while blanked, 139 more in the display
  // loop, 20 in the closing run. Then every one of the 160 was on the display, in order.
  ASSERT_EQ(run_->Frames.size(), 160u);
  ASSERT_EQ(run_->ShownFrames.size(), 160u);
  ASSERT_TRUE(run_->FirstVisibleColours.has_value());
  for (size_t k = 0; k < run_->ShownFrames.size(); ++k) {
    EXPECT_EQ(run_->ShownFrames[k].Frame, k);
    EXPECT_EQ(std::memcmp(run_->ShownFrames[k].Colours.Bytes, run_->FirstVisibleColours->Bytes,
                          kPaletteBytes),
              0)
        << "frame " << k;
  }
  // The colours the frames were shown in are the picture's, not the default ones the text mode
  // set leaves behind at the end.
  EXPECT_NE(
      std::memcmp(run_->ShownFrames[0].Colours.Bytes, run_->FinalColours.Bytes, kPaletteBytes), 0);
}

// The decoded GIF frame a viewer shows at time_cs centiseconds from the start.
size_t GifFrameAt(const DecodedGif& gif, int time_cs) {
  int start_cs = 0;
  for (size_t j = 0; j < gif.DelaysCs.size(); ++j) {
    if (time_cs < start_cs + gif.DelaysCs[j]) return j;
    start_cs += gif.DelaysCs[j];
  }
  return gif.DelaysCs.size() - 1;
}

TEST_F(DefaultRun, EachDecodedGifFrameIsTheDisplayFrameThroughThePalette) {
  // Given the run written as a GIF at scale 1, when giflib decodes it, then at every tick of
  // the GIF's clock the picture equals, pixel for pixel through the palette, the display frame
  // the 70 Hz display was showing then (frames that look alike may share one GIF frame).
  const std::vector<GifTiming> timings = ChooseGifFrames(run_->ShownFrames.size(), 2);
  const std::string path = WriteRunGif("scale1.gif", {1, false}, 0);
  const DecodedGif gif = DecodeGif(path);
  std::remove(path.c_str());
  ASSERT_EQ(gif.Width, 320);
  ASSERT_EQ(gif.Height, 200);
  ASSERT_FALSE(gif.Frames.empty());
  ASSERT_LE(gif.Frames.size(), timings.size());
  for (size_t k = 0; k < timings.size(); ++k) {
    const int tick_cs = static_cast<int>(2 * k);
    EXPECT_EQ(timings[k].Shown, static_cast<size_t>(tick_cs * 70 / 100));
    const ShownFrame& shown = run_->ShownFrames[timings[k].Shown];
    const std::vector<uint8_t>& frame = run_->Frames[shown.Frame];
    const std::vector<Rgb>& seen = gif.Frames[GifFrameAt(gif, tick_cs)];
    size_t mismatches = 0;
    for (size_t p = 0; p < frame.size(); ++p) {
      if (!(seen[p] == ThroughPalette(shown.Colours, frame[p]))) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u) << "at " << tick_cs << " cs (shown frame " << timings[k].Shown << ")";
  }
}

TEST_F(DefaultRun, ScaledGifRepeatsEveryPixelAndFourThreeRepeatsRowsInOrder) {
  const std::vector<GifTiming> timings = ChooseGifFrames(run_->ShownFrames.size(), 2);
  const size_t k = timings.size() / 2;
  const ShownFrame& shown = run_->ShownFrames[timings[k].Shown];
  const std::vector<uint8_t>& frame = run_->Frames[shown.Frame];

  // Scale 2: pixel (x, y) of the GIF is pixel (x / 2, y / 2) of the display.
  const std::string doubled = WriteRunGif("scale2.gif", {2, false}, 0);
  const DecodedGif gif2 = DecodeGif(doubled);
  std::remove(doubled.c_str());
  ASSERT_EQ(gif2.Width, 640);
  ASSERT_EQ(gif2.Height, 400);
  const std::vector<Rgb>& seen2 = gif2.Frames[GifFrameAt(gif2, static_cast<int>(2 * k))];
  size_t mismatches = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (!(seen2[y * 640 + x] == ThroughPalette(shown.Colours, frame[(y / 2) * 320 + x / 2]))) {
        ++mismatches;
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);

  // 4:3 at scale 1: each of the 240 rows is the display row its centre falls in, row
  // (y + 1/2) * 200 / 240, so every fifth display row is shown twice.
  const std::string stretched = WriteRunGif("aspect.gif", {1, true}, 0);
  const DecodedGif gif43 = DecodeGif(stretched);
  std::remove(stretched.c_str());
  ASSERT_EQ(gif43.Width, 320);
  ASSERT_EQ(gif43.Height, 240);
  const std::vector<Rgb>& seen = gif43.Frames[GifFrameAt(gif43, static_cast<int>(2 * k))];
  mismatches = 0;
  for (int y = 0; y < 240; ++y) {
    const int row = static_cast<int>((y + 0.5) * 200.0 / 240.0);
    for (int x = 0; x < 320; ++x) {
      if (!(seen[y * 320 + x] == ThroughPalette(shown.Colours, frame[row * 320 + x]))) {
        ++mismatches;
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST_F(DefaultRun, GifDelaysAddUpToTheRunAt70HzAndTheTextScreenIsHeldAtTheEnd) {
  const std::string path = WriteRunGif("text.gif", {2, true}, 400);
  const DecodedGif gif = DecodeGif(path);
  std::remove(path.c_str());
  ASSERT_GE(gif.DelaysCs.size(), 2u);
  int animation_cs = 0;
  for (size_t k = 0; k + 1 < gif.DelaysCs.size(); ++k) {
    EXPECT_GE(gif.DelaysCs[k], 2) << "browsers would play frame " << k << " at 10 cs";
    animation_cs += gif.DelaysCs[k];
  }
  const double run_cs = 160 * 100.0 / 70.0;
  EXPECT_NEAR(animation_cs, run_cs, run_cs * 0.05);
  EXPECT_EQ(gif.DelaysCs.back(), 400);
  // The last frame is the text screen: only the 16 text colours, light grey among them.
  const Rgb light_grey{170, 170, 170};
  bool any_grey = false;
  for (const Rgb& pixel : gif.Frames.back()) {
    bool text_colour = false;
    for (int level_r : {0, 85, 170, 255}) {
      text_colour = text_colour || pixel.Red == level_r;
    }
    ASSERT_TRUE(text_colour);
    any_grey = any_grey || pixel == light_grey;
  }
  EXPECT_TRUE(any_grey);
}

TEST(GifWriterFrames, AStillFrameLengthensTheOneBeforeIt) {
  const std::string path = TempPath("still.gif");
  IndexedImage a{4, 2, {0, 1, 1, 0, 1, 0, 0, 1}, {{0, 0, 0}, {255, 255, 255}}};
  IndexedImage b = a;
  b.Pixels[3] = 1;
  GifWriter gif;
  ASSERT_TRUE(gif.Open(path, 4, 2));
  ASSERT_TRUE(gif.Add(a, 2));
  ASSERT_TRUE(gif.Add(a, 3));
  ASSERT_TRUE(gif.Add(b, 2));
  EXPECT_FALSE(gif.Add(IndexedImage{3, 2, std::vector<uint8_t>(6), {{0, 0, 0}}}, 2));
  ASSERT_TRUE(gif.Close()) << gif.Error();
  const DecodedGif decoded = DecodeGif(path);
  std::remove(path.c_str());
  ASSERT_EQ(decoded.DelaysCs, (std::vector<int>{5, 2}));
  EXPECT_EQ(decoded.Frames[1][3], (Rgb{255, 255, 255}));
  EXPECT_EQ(decoded.Frames[1][2], (Rgb{255, 255, 255}));
  EXPECT_EQ(decoded.Frames[1][0], (Rgb{0, 0, 0}));
}

TEST_F(DefaultRun, PngFrameReadsBackAsTheDisplayFrameThroughThePalette) {
  const ShownFrame& shown = run_->ShownFrames[70];
  const std::vector<uint8_t>& frame = run_->Frames[shown.Frame];
  const std::string path = TempPath("frame.png");
  std::string error;
  ASSERT_TRUE(WritePng(path, GraphicsImage(frame.data(), shown.Colours, {}), error)) << error;
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
  ASSERT_TRUE(ReadPngRgb(path, width, height, pixels));
  std::remove(path.c_str());
  ASSERT_EQ(width, 320);
  ASSERT_EQ(height, 200);
  size_t mismatches = 0;
  for (size_t p = 0; p < frame.size(); ++p) {
    if (!(pixels[p] == ThroughPalette(shown.Colours, frame[p]))) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
}  // namespace endscreen::capture_test
