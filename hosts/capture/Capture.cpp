#include "hosts/capture/Capture.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "hosts/common/Glyphs8x16.h"
#include "hosts/common/VgaColours.h"

namespace endscreen {

std::vector<Rgb> ColoursOf(const Palette& palette) {
  std::vector<Rgb> colours(kPaletteEntries);
  for (int i = 0; i < kPaletteEntries; ++i) {
    colours[i] = {kDacTo8Bit[palette.Bytes[3 * i] & 63], kDacTo8Bit[palette.Bytes[3 * i + 1] & 63],
                  kDacTo8Bit[palette.Bytes[3 * i + 2] & 63]};
  }
  return colours;
}

IndexedImage Resample(const IndexedImage& source, int width, int height) {
  IndexedImage out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height),
                   source.Colours};
  // The source column of each output column, worked out once: (2x + 1) / 2 * w / W is the
  // source position of the output pixel's centre.
  std::vector<int> column(width);
  for (int x = 0; x < width; ++x) {
    column[x] = static_cast<int>((2LL * x + 1) * source.Width / (2LL * width));
  }
  for (int y = 0; y < height; ++y) {
    const int source_y = static_cast<int>((2LL * y + 1) * source.Height / (2LL * height));
    const uint8_t* in = &source.Pixels[static_cast<size_t>(source_y) * source.Width];
    uint8_t* row = &out.Pixels[static_cast<size_t>(y) * width];
    for (int x = 0; x < width; ++x) row[x] = in[column[x]];
  }
  return out;
}

IndexedImage GraphicsImage(const uint8_t* frame, const Palette& colours, OutputSize size) {
  IndexedImage native{kFrameColumns, kFrameRows, std::vector<uint8_t>(frame, frame + kFrameBytes),
                      ColoursOf(colours)};
  if (size.GraphicsWidth() == kFrameColumns && size.GraphicsHeight() == kFrameRows) return native;
  return Resample(native, size.GraphicsWidth(), size.GraphicsHeight());
}

IndexedImage TextScreenImage(const TextCell* cells, int cell_width) {
  const int cell_columns = cell_width == 8 ? 8 : 9;
  constexpr int kCellHeight = 16;
  const int width = kTextColumns * cell_columns;
  IndexedImage image{width,
                     kTextRows * kCellHeight,
                     std::vector<uint8_t>(static_cast<size_t>(width) * kTextRows * kCellHeight),
                     {}};
  for (const auto& colour : TextModeColours()) {
    image.Colours.push_back({DacTo8Bit(colour[0]), DacTo8Bit(colour[1]), DacTo8Bit(colour[2])});
  }
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const TextCell cell = cells[row * kTextColumns + column];
      const uint8_t foreground = cell.Attribute & 0x0F;
      const uint8_t background = (cell.Attribute >> 4) & 0x07;
      const uint8_t* glyph = Glyph8x16(cell.Character);
      const bool ninth = ExtendsToNinthColumn(cell.Character);
      for (int line = 0; line < kCellHeight; ++line) {
        uint8_t* out = &image.Pixels[static_cast<size_t>(row * kCellHeight + line) * width +
                                     column * cell_columns];
        for (int bit = 0; bit < 8; ++bit) {
          out[bit] = (glyph[line] & (0x80 >> bit)) != 0 ? foreground : background;
        }
        if (cell_columns == 9) out[8] = ninth && (glyph[line] & 1) != 0 ? foreground : background;
      }
    }
  }
  return image;
}

IndexedImage TextScreenImageFor(const TextCell* cells, int width, int height) {
  const IndexedImage native = TextScreenImage(cells, width % 640 == 0 ? 8 : 9);
  if (native.Width == width && native.Height == height) return native;
  return Resample(native, width, height);
}

int RunLengthCs(size_t shown_frames) {
  return static_cast<int>((shown_frames * 100 * 2 + kDisplayHz) / (2 * kDisplayHz));
}

std::vector<GifTiming> ChooseGifFrames(size_t shown_frames, int tick_cs) {
  std::vector<GifTiming> timings;
  if (shown_frames == 0 || tick_cs < 2) return timings;
  const int total_cs = std::max(RunLengthCs(shown_frames), 2);
  // Tick k is at k * tick_cs centiseconds; the display is then showing frame
  // floor(k * tick_cs * 70 / 100), and the run lasts shown_frames * 100 / 70 centiseconds.
  std::vector<int> start_cs;
  for (size_t k = 0;; ++k) {
    const size_t at_cs = k * static_cast<size_t>(tick_cs);
    if (at_cs * kDisplayHz >= shown_frames * 100 || static_cast<int>(at_cs) >= total_cs) break;
    const size_t shown = at_cs * kDisplayHz / 100;
    if (!timings.empty() && timings.back().Shown == shown) continue;
    timings.push_back({shown, 0});
    start_cs.push_back(static_cast<int>(at_cs));
  }
  if (timings.size() > 1 && total_cs - start_cs.back() < 2) {
    timings.pop_back();
    start_cs.pop_back();
  }
  for (size_t i = 0; i < timings.size(); ++i) {
    const int end_cs = i + 1 < timings.size() ? start_cs[i + 1] : total_cs;
    timings[i].DelayCs = end_cs - start_cs[i];
  }
  return timings;
}

bool ParseFrameList(const char* list, size_t shown_frames, std::vector<size_t>& numbers) {
  numbers.clear();
  if (std::strcmp(list, "all") == 0) {
    for (size_t n = 1; n <= shown_frames; ++n) numbers.push_back(n);
    return true;
  }
  const char* at = list;
  auto number = [&at](size_t& value) {
    if (*at < '0' || *at > '9') return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoul(at, &end, 10);
    at = end;
    return errno == 0;
  };
  while (true) {
    size_t first = 0;
    if (!number(first)) return false;
    size_t last = first;
    if (*at == '-') {
      ++at;
      if (!number(last)) return false;
    }
    if (first < 1 || last < first || last > shown_frames) return false;
    for (size_t n = first; n <= last; ++n) numbers.push_back(n);
    if (*at == '\0') break;
    if (*at++ != ',') return false;
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return true;
}

}  // namespace endscreen
