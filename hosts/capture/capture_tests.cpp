// The capture tool's pictures and clock, checked against the headless host's record of the run
// and against files read back with giflib and libpng themselves.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/capture/Capture.h"
#include "hosts/capture/ImageFiles.h"
#include "hosts/common/Glyphs8x16.h"
#include "hosts/headless/HeadlessRecord.h"

namespace endscreen {
namespace {

// The colour a viewer should see for palette index `index`: the 6-bit DAC value scaled by
// 255/63 and rounded, written out here rather than taken from the code under test.
Rgb ThroughPalette(const Palette& palette, uint8_t index) {
  auto scale = [](uint8_t v) { return static_cast<uint8_t>(std::lround((v & 63) * 255.0 / 63.0)); };
  return {scale(palette.Bytes[3 * index]), scale(palette.Bytes[3 * index + 1]),
          scale(palette.Bytes[3 * index + 2])};
}

std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "capture_" + std::to_string(getpid()) + "_" + name;
}

// A decoded GIF: every frame as a viewer composes it, and each frame's delay.
struct DecodedGif {
  int Width = 0;
  int Height = 0;
  std::vector<std::vector<Rgb>> Frames;
  std::vector<int> DelaysCs;
};

DecodedGif DecodeGif(const std::string& path) {
  DecodedGif decoded;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) {
    ADD_FAILURE() << "giflib cannot open " << path << ": " << GifErrorString(error);
    return decoded;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    ADD_FAILURE() << "giflib cannot read " << path << ": " << GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    return decoded;
  }
  decoded.Width = gif->SWidth;
  decoded.Height = gif->SHeight;
  std::vector<Rgb> canvas(static_cast<size_t>(gif->SWidth) * gif->SHeight);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, i, &control);
    const ColorMapObject* map =
        image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
    for (int y = 0; y < image.ImageDesc.Height; ++y) {
      for (int x = 0; x < image.ImageDesc.Width; ++x) {
        const int index = image.RasterBits[y * image.ImageDesc.Width + x];
        if (index == control.TransparentColor) continue;
        const GifColorType c = map->Colors[index];
        canvas[static_cast<size_t>(y + image.ImageDesc.Top) * gif->SWidth + x +
               image.ImageDesc.Left] = {c.Red, c.Green, c.Blue};
      }
    }
    decoded.Frames.push_back(canvas);
    decoded.DelaysCs.push_back(control.DelayTime);
  }
  DGifCloseFile(gif, &error);
  return decoded;
}

// The default run (Enter after 140 frames), made once for every test here.
class DefaultRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    HeadlessSetup setup;
    setup.Events.push_back({HeadlessEvent::Kind::Keystroke, 140, 0x1C0D});
    run_ = new RecordedRun(RunRecorded(setup));
  }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
  }

  // The run as a GIF at the given size, through the capture tool's own steps.
  static std::string WriteRunGif(const std::string& name, OutputSize size, int text_cs) {
    std::string path = TempPath(name);
    GifWriter gif;
    EXPECT_TRUE(gif.Open(path, size.GraphicsWidth(), size.GraphicsHeight())) << gif.Error();
    for (const GifTiming& timing : ChooseGifFrames(run_->ShownFrames.size(), 2)) {
      const ShownFrame& shown = run_->ShownFrames[timing.Shown];
      EXPECT_TRUE(gif.Add(GraphicsImage(run_->Frames[shown.Frame].data(), shown.Colours, size),
                          timing.DelayCs))
          << gif.Error();
    }
    if (text_cs > 0) {
      EXPECT_TRUE(gif.Add(
          TextScreenImageFor(run_->Text, size.GraphicsWidth(), size.GraphicsHeight()), text_cs));
    }
    EXPECT_TRUE(gif.Close()) << gif.Error();
    return path;
  }

  static RecordedRun* run_;
};

RecordedRun* DefaultRun::run_ = nullptr;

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

TEST(GifClock, DelaysAreTwoCentisecondsOrMoreAndAddUpToTheRun) {
  struct Case {
    size_t shown_frames;
    int tick_cs;
  };
  for (const Case c : {Case{3, 2}, Case{10, 2}, Case{160, 2}, Case{161, 2}, Case{1000, 2},
                       Case{7001, 2}, Case{160, 3}, Case{1000, 3}, Case{500, 10}}) {
    SCOPED_TRACE(testing::Message() << c.shown_frames << " frames, tick " << c.tick_cs);
    const std::vector<GifTiming> timings = ChooseGifFrames(c.shown_frames, c.tick_cs);
    ASSERT_FALSE(timings.empty());
    EXPECT_EQ(timings.front().Shown, 0u);
    int total_cs = 0;
    for (size_t k = 0; k < timings.size(); ++k) {
      EXPECT_GE(timings[k].DelayCs, 2);
      if (k > 0) {
        EXPECT_GT(timings[k].Shown, timings[k - 1].Shown);
        // A frame lasts 1.43 cs, so a 2 cs clock never skips two frames in a row.
        if (c.tick_cs == 2) {
          EXPECT_LE(timings[k].Shown - timings[k - 1].Shown, 2u);
        }
      }
      total_cs += timings[k].DelayCs;
    }
    EXPECT_LT(timings.back().Shown, c.shown_frames);
    const double run_cs = static_cast<double>(c.shown_frames) * 100.0 / 70.0;
    EXPECT_NEAR(total_cs, run_cs, std::max(run_cs * 0.05, 0.5));
  }
}

TEST(GifClock, ARunTooShortForTwoTicksIsOneFrame) {
  // One frame lasts 1.43 cs: no browser plays a GIF delay that short, so it stays 2.
  const std::vector<GifTiming> one = ChooseGifFrames(1, 2);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].DelayCs, 2);
  EXPECT_TRUE(ChooseGifFrames(0, 2).empty());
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

// A PNG read back with libpng as 8-bit RGB.
bool ReadPngRgb(const std::string& path, int& width, int& height, std::vector<Rgb>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGB;
  pixels.assign(PNG_IMAGE_SIZE(image) / 3, Rgb{});
  static_assert(sizeof(Rgb) == 3);
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) return false;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return true;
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

TEST(TextScreen, CellsAreNinePixelsWideInTheTextColours) {
  // Given a screen with three marked cells, each cell's 9x16 pixels take the glyph's bits in
  // the foreground colour and the rest in the background, the ninth column blank except for
  // the box-drawing characters, and blink (bit 7) leaving the background dark.
  struct Case {
    int row, column;
    TextCell cell;
    uint8_t foreground, background;
  };
  const Case cases[] = {
      {0, 0, {'A', 0x1E}, 14, 1}, {3, 40, {0xC4, 0x4F}, 15, 4}, {24, 79, {'x', 0x9A}, 10, 1}};
  TextCell cells[kTextCells];
  for (const Case& c : cases) cells[c.row * kTextColumns + c.column] = c.cell;
  const IndexedImage image = TextScreenImage(cells);
  ASSERT_EQ(image.Width, 720);
  ASSERT_EQ(image.Height, 400);
  ASSERT_EQ(image.Colours.size(), 16u);
  EXPECT_EQ(image.Colours[7], (Rgb{170, 170, 170}));
  EXPECT_EQ(image.Colours[6], (Rgb{170, 85, 0}));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cell " << c.row << "," << c.column);
    const uint8_t* glyph = Glyph8x16(c.cell.Character);
    for (int line = 0; line < 16; ++line) {
      for (int x = 0; x < 9; ++x) {
        const bool on = x < 8 ? (glyph[line] & (0x80 >> x)) != 0
                              : c.cell.Character == 0xC4 && (glyph[line] & 1) != 0;
        EXPECT_EQ(image.Pixels[static_cast<size_t>(c.row * 16 + line) * 720 + c.column * 9 + x],
                  on ? c.foreground : c.background)
            << "x " << x << " line " << line;
      }
    }
  }
  // A blank light-grey-on-black cell is all black.
  EXPECT_EQ(image.Pixels[static_cast<size_t>(10 * 16 + 5) * 720 + 20 * 9 + 4], 0);

  // Eight-pixel cells are the same cells without their ninth column.
  const IndexedImage narrow = TextScreenImage(cells, 8);
  ASSERT_EQ(narrow.Width, 640);
  ASSERT_EQ(narrow.Height, 400);
  size_t mismatches = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (narrow.Pixels[static_cast<size_t>(y) * 640 + x] !=
          image.Pixels[static_cast<size_t>(y) * 720 + x / 8 * 9 + x % 8]) {
        ++mismatches;
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(FrameList, NumbersRangesAndAll) {
  struct Case {
    const char* list;
    bool valid;
    std::vector<size_t> numbers;
  };
  const Case cases[] = {
      {"all", true, {1, 2, 3, 4, 5}},
      {"5,1,3-4,4", true, {1, 3, 4, 5}},
      {"2-2", true, {2}},
      {"0", false, {}},
      {"6", false, {}},
      {"4-2", false, {}},
      {"1,,2", false, {}},
      {"1-", false, {}},
      {"", false, {}},
      {"1x", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<size_t> numbers;
    EXPECT_EQ(ParseFrameList(c.list, 5, numbers), c.valid) << c.list;
    if (c.valid) {
      EXPECT_EQ(numbers, c.numbers) << c.list;
    }
  }
}

}  // namespace
}  // namespace endscreen
