// What the capture's tests share: the colours a viewer should see, GIF and PNG files read back
// with giflib and libpng themselves, and the default run, made once for every test of a suite.
#pragma once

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
#include "hosts/headless/HeadlessRecord.h"

namespace endscreen::capture_test {

// The colour a viewer should see for palette index `index`: the 6-bit DAC value scaled by
// 255/63 and rounded, written out here rather than taken from the code under test.
inline Rgb ThroughPalette(const Palette& palette, uint8_t index) {
  auto scale = [](uint8_t v) { return static_cast<uint8_t>(std::lround((v & 63) * 255.0 / 63.0)); };
  return {scale(palette.Bytes[3 * index]), scale(palette.Bytes[3 * index + 1]),
          scale(palette.Bytes[3 * index + 2])};
}

inline std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "capture_" + std::to_string(getpid()) + "_" + name;
}

// A decoded GIF: every frame as a viewer composes it, and each frame's delay.
struct DecodedGif {
  int Width = 0;
  int Height = 0;
  std::vector<std::vector<Rgb>> Frames;
  std::vector<int> DelaysCs;
};

inline DecodedGif DecodeGif(const std::string& path) {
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

  static inline RecordedRun* run_ = nullptr;
};

// A PNG read back with libpng as 8-bit RGB.
inline bool ReadPngRgb(const std::string& path, int& width, int& height, std::vector<Rgb>& pixels) {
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

}  // namespace endscreen::capture_test
