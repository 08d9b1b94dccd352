// The capture's pictures with the monitor look, against the shared unit's own.
#include "hosts/capture/capture_test_support.h"

namespace endscreen::capture_test {
namespace {

// ---- The monitor look ----------------------------------------------------------------------

// The unit's picture of a shown frame, drawn by it directly, with the colours written out here.
std::vector<uint32_t> UnitPicture(CrtLook look, const std::vector<uint8_t>& frame,
                                  const Palette& palette, int width, int height) {
  std::vector<uint32_t> colours(256);
  for (int i = 0; i < 256; ++i) {
    const Rgb c = ThroughPalette(palette, static_cast<uint8_t>(i));
    colours[i] = uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue;
  }
  CrtScaler scaler;
  scaler.Configure(look, 320, 200, width, height);
  scaler.SetColours(colours.data());
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  scaler.Draw(frame.data(), out.data());
  return out;
}

Rgb RgbOfWord(uint32_t word) {
  return {static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8),
          static_cast<uint8_t>(word)};
}

TEST_F(DefaultRun, WithTheMonitorLookAPngFrameIsTheUnitsPicture) {
  // Scale 4 with the 4:3 stretch: 960 rows, 2.4 a scanline; with and without the soft blend.
  const OutputSize size{4, true};
  const ShownFrame& shown = run_->ShownFrames[70];
  const std::vector<uint8_t>& frame = run_->Frames[shown.Frame];
  for (CrtLook look : {CrtLook{true, false}, CrtLook{true, true}}) {
    SCOPED_TRACE(look.Soft ? "soft" : "scanlines");
    CrtImager imager(look, size.GraphicsWidth(), size.GraphicsHeight());
    RgbImage image;
    imager.Draw(frame.data(), shown.Colours, image);
    const std::string path = TempPath("crt.png");
    std::string error;
    ASSERT_TRUE(WritePng(path, image, error)) << error;
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    ASSERT_TRUE(ReadPngRgb(path, width, height, pixels));
    std::remove(path.c_str());
    ASSERT_EQ(width, 1280);
    ASSERT_EQ(height, 960);
    const std::vector<uint32_t> want = UnitPicture(look, frame, shown.Colours, width, height);
    size_t mismatches = 0;
    for (size_t p = 0; p < want.size(); ++p) mismatches += !(pixels[p] == RgbOfWord(want[p]));
    EXPECT_EQ(mismatches, 0u);
  }
}

TEST_F(DefaultRun, AMonitorLookGifHasTheLitRowsExactlyAndEachGapItsNearestColour) {
  // A GIF's 256 colours cannot hold the frame's colours twice: the gaps take the palette colour
  // nearest to the darkened one. The text screen's 16 colours fit twice: its gaps are exact.
  const OutputSize size{4, false};
  const ShownFrame& shown = run_->ShownFrames[70];
  const std::vector<uint8_t>& frame = run_->Frames[shown.Frame];
  const CrtLook look{true, false};
  CrtImager imager(look, size.GraphicsWidth(), size.GraphicsHeight());
  const std::string path = TempPath("crt.gif");
  GifWriter gif;
  ASSERT_TRUE(gif.Open(path, size.GraphicsWidth(), size.GraphicsHeight())) << gif.Error();
  IndexedImage picture;
  imager.DrawIndexed(frame.data(), shown.Colours, picture);
  ASSERT_TRUE(gif.Add(picture, 10)) << gif.Error();
  const IndexedImage text_source = TextScreenImage(run_->Text, 8);
  imager.DrawIndexed(text_source, picture);
  ASSERT_TRUE(gif.Add(picture, 10)) << gif.Error();
  ASSERT_TRUE(gif.Close()) << gif.Error();
  const DecodedGif decoded = DecodeGif(path);
  std::remove(path.c_str());
  ASSERT_EQ(decoded.Frames.size(), 2u);

  const std::vector<uint32_t> want = UnitPicture(look, frame, shown.Colours, 1280, 800);
  const auto distance = [](Rgb a, Rgb b) {
    const int dr = a.Red - b.Red, dg = a.Green - b.Green, db = a.Blue - b.Blue;
    return dr * dr + dg * dg + db * db;
  };
  size_t lit_mismatches = 0, gap_mismatches = 0;
  for (int y = 0; y < 800; ++y) {
    for (int x = 0; x < 1280; ++x) {
      const size_t p = static_cast<size_t>(y) * 1280 + x;
      const Rgb got = decoded.Frames[0][p];
      if (y % 2 == 0) {
        lit_mismatches += !(got == RgbOfWord(want[p]));
        continue;
      }
      // No palette colour is nearer to the unit's gap colour than the one shown.
      const Rgb gap = RgbOfWord(want[p]);
      int best = distance(got, gap);
      for (int i = 0; i < 256; ++i) {
        best =
            std::min(best, distance(ThroughPalette(shown.Colours, static_cast<uint8_t>(i)), gap));
      }
      gap_mismatches += distance(got, gap) != best;
    }
  }
  EXPECT_EQ(lit_mismatches, 0u);
  EXPECT_EQ(gap_mismatches, 0u);

  // The text screen: every pixel exactly the unit's.
  std::vector<uint32_t> text_colours(16);
  for (int i = 0; i < 16; ++i) {
    const Rgb c = text_source.Colours[i];
    text_colours[i] = uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue;
  }
  CrtScaler scaler;
  scaler.Configure(look, 640, 400, 1280, 800);
  scaler.SetColours(text_colours.data(), 16);
  std::vector<uint32_t> text(1280 * 800);
  scaler.Draw(text_source.Pixels.data(), text.data());
  size_t text_mismatches = 0;
  for (size_t p = 0; p < text.size(); ++p) {
    text_mismatches += !(decoded.Frames[1][p] == RgbOfWord(text[p]));
  }
  EXPECT_EQ(text_mismatches, 0u);
}

TEST(PngFiles, AnUnwritablePathIsRefused) {
  std::string error;
  EXPECT_FALSE(WritePng("/nonexistent-folder/x.png", IndexedImage{1, 1, {0}, {{1, 2, 3}}}, error));
  EXPECT_NE(error.find("/nonexistent-folder/x.png"), std::string::npos);
}

}  // namespace
}  // namespace endscreen::capture_test
