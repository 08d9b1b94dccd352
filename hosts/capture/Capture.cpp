/*
 * Turns what a headless run displayed into pictures and animation timing. Palette indices are
 * scaled by picking whole source pixels, never by mixing them, so an index keeps its meaning until
 * the monitor look or the reader of the image turns it into a colour. The imager classes keep
 * their tables and buffers between frames and rebuild them only when sizes or colours change. The
 * GIF clock must be fed the shown frames in order and then finished once, because a frame's delay
 * is known only when the next tick's start is. Frame lists are normalised while being parsed,
 * which the later lookups depend on.
 */
#include "hosts/capture/Capture.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "hosts/common/TextRaster.h"
#include "hosts/common/VgaColours.h"

namespace endscreen {

namespace {

void ColoursInto(const Palette& palette, std::vector<Rgb>& colours) {
  colours.resize(kPaletteEntries);
  for (int i = 0; i < kPaletteEntries; ++i) {
    // Each colour takes three bytes, red, green, blue. Masking with 63 keeps the six bits a colour
    // register holds, so the table index stays within 0..63.
    colours[i] = {kDacTo8Bit[palette.Bytes[3 * i] & 63], kDacTo8Bit[palette.Bytes[3 * i + 1] & 63],
                  kDacTo8Bit[palette.Bytes[3 * i + 2] & 63]};
  }
}

// The source column of each output column: (2x + 1) / 2 * w / W is the source position of the
// output pixel's centre.
std::vector<int> SourceColumns(int source_width, int width) {
  std::vector<int> column(width);
  for (int x = 0; x < width; ++x) {
    // Doubling numerator and denominator keeps the half-pixel centre in integers. For 320 columns
    // into 640, x = 1 gives 3 * 320 / 1280 = 0 and x = 2 gives 5 * 320 / 1280 = 1. The last x
    // gives (2 * width - 1) * source_width / (2 * width), still below source_width, so no clamp is
    // needed.
    column[x] = static_cast<int>((2LL * x + 1) * source_width / (2LL * width));
  }
  return column;
}

// Nearest sampling of a source_width x source_height picture into width x height pixels, the
// rows found as the columns are.
void Sample(const uint8_t* source, int source_width, int source_height, int width, int height,
            const std::vector<int>& column, uint8_t* out) {
  for (int y = 0; y < height; ++y) {
    const int source_y = static_cast<int>((2LL * y + 1) * source_height / (2LL * height));
    const uint8_t* in = &source[static_cast<size_t>(source_y) * source_width];
    uint8_t* row = &out[static_cast<size_t>(y) * width];
    for (int x = 0; x < width; ++x) row[x] = in[column[x]];
  }
}

}  // namespace

std::vector<Rgb> ColoursOf(const Palette& palette) {
  std::vector<Rgb> colours;
  ColoursInto(palette, colours);
  return colours;
}

IndexedImage Resample(const IndexedImage& source, int width, int height) {
  // The colours are copied unchanged, since sampling only repeats or drops indices and never makes
  // a new one.
  IndexedImage out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height),
                   source.Colours};
  Sample(source.Pixels.data(), source.Width, source.Height, width, height,
         SourceColumns(source.Width, width), out.Pixels.data());
  return out;
}

IndexedImage GraphicsImage(const uint8_t* frame, const Palette& colours, OutputSize size) {
  IndexedImage image;
  GraphicsImager(size).Draw(frame, colours, image);
  return image;
}

// column_ is computed from width_, so width_ must stay declared before it in the class: members
// are initialised in declaration order.
GraphicsImager::GraphicsImager(OutputSize size)
    : width_(size.GraphicsWidth()),
      height_(size.GraphicsHeight()),
      column_(SourceColumns(kFrameColumns, width_)) {}

void GraphicsImager::Draw(const uint8_t* frame, const Palette& colours, IndexedImage& out) const {
  // Sized once: later frames of the same size write over the same buffers.
  out.Width = width_;
  out.Height = height_;
  out.Pixels.resize(static_cast<size_t>(width_) * height_);
  ColoursInto(colours, out.Colours);
  // Both dimensions must match for the plain copy: scale 1 stretched to 4:3 is 320x240 and still
  // needs its rows sampled.
  if (width_ == kFrameColumns && height_ == kFrameRows) {
    std::copy(frame, frame + kFrameBytes, out.Pixels.begin());
  } else {
    Sample(frame, kFrameColumns, kFrameRows, width_, height_, column_, out.Pixels.data());
  }
}

void CrtImager::Prepare(int source_width, int source_height, const std::vector<Rgb>& colours) {
  // The remembered source size starts at 0x0, so the first real picture configures the scaler, as
  // does a later switch between display frame and text screen.
  if (source_width != source_width_ || source_height != source_height_) {
    scaler_.Configure(look_, source_width, source_height, width_, height_);
    source_width_ = source_width;
    source_height_ = source_height;
  }
  // The colours change once a run (and once more for the text screen), the frames every tick.
  if (colours == colours_) return;
  colours_ = colours;
  // The local word table and gap_index_ have 256 entries each, which is also the limit of an 8-bit
  // index.
  const size_t count = std::min<size_t>(colours.size(), 256);
  uint32_t words[256] = {};
  for (size_t i = 0; i < count; ++i) {
    words[i] = uint32_t{colours[i].Red} << 16 | uint32_t{colours[i].Green} << 8 | colours[i].Blue;
  }
  scaler_.SetColours(words, static_cast<int>(count));

  // The lit colours come first and in their own order, so a lit pixel's source index is already
  // its GIF index.
  gif_colours_.assign(colours.begin(), colours.begin() + static_cast<ptrdiff_t>(count));
  const auto gap = [](Rgb c) {
    return Rgb{CrtGapChannel(c.Red), CrtGapChannel(c.Green), CrtGapChannel(c.Blue)};
  };
  // The 16 text colours take this path: 32 entries in all, with the gap shade of colour 3 at index
  // 19. A display frame's 256 colours would need 512 and go to the search below.
  if (2 * count <= 256) {
    // Room for every colour twice: the GIF shows the gaps exactly.
    for (size_t i = 0; i < count; ++i) {
      gif_colours_.push_back(gap(colours[i]));
      gap_index_[i] = static_cast<uint8_t>(count + i);
    }
    return;
  }
  // Compares squared RGB distances, which order the candidates as true distances would. A best of
  // -1 means no candidate yet, and the strict comparison keeps the lowest index on a tie. The
  // search is quadratic in the colours, which is affordable because it runs only when they change.
  for (size_t i = 0; i < count; ++i) {
    const Rgb want = gap(colours[i]);
    int best = -1;
    size_t nearest = 0;
    for (size_t j = 0; j < count; ++j) {
      const int dr = want.Red - colours[j].Red, dg = want.Green - colours[j].Green,
                db = want.Blue - colours[j].Blue;
      const int distance = dr * dr + dg * dg + db * db;
      if (best < 0 || distance < best) {
        best = distance;
        nearest = j;
      }
    }
    gap_index_[i] = static_cast<uint8_t>(nearest);
  }
}

void CrtImager::Draw(const IndexedImage& source, RgbImage& out) {
  Prepare(source.Width, source.Height, source.Colours);
  out.Width = width_;
  out.Height = height_;
  out.Pixels.resize(static_cast<size_t>(width_) * height_);
  scaler_.Draw(source.Pixels.data(), out.Pixels.data());
}

void CrtImager::DrawIndexed(const IndexedImage& source, IndexedImage& out) {
  Prepare(source.Width, source.Height, source.Colours);
  out.Width = width_;
  out.Height = height_;
  out.Pixels.resize(static_cast<size_t>(width_) * height_);
  out.Colours = gif_colours_;
  for (int y = 0; y < height_; ++y) {
    const uint8_t* in = &source.Pixels[static_cast<size_t>(scaler_.SourceRow(y)) * source.Width];
    uint8_t* row = &out.Pixels[static_cast<size_t>(y) * width_];
    // A row in the gap differs from a lit one only in passing each index through gap_index_.
    if (scaler_.GapRow(y)) {
      for (int x = 0; x < width_; ++x) row[x] = gap_index_[in[scaler_.SourceColumn(x)]];
    } else {
      for (int x = 0; x < width_; ++x) row[x] = in[scaler_.SourceColumn(x)];
    }
  }
}

// Wraps the raw frame in the member frame_, whose storage is reused, and hands it to the overload
// for indexed pictures.
void CrtImager::Draw(const uint8_t* frame, const Palette& colours, RgbImage& out) {
  frame_.Width = kFrameColumns;
  frame_.Height = kFrameRows;
  frame_.Pixels.assign(frame, frame + kFrameBytes);
  ColoursInto(colours, frame_.Colours);
  Draw(frame_, out);
}

void CrtImager::DrawIndexed(const uint8_t* frame, const Palette& colours, IndexedImage& out) {
  frame_.Width = kFrameColumns;
  frame_.Height = kFrameRows;
  frame_.Pixels.assign(frame, frame + kFrameBytes);
  ColoursInto(colours, frame_.Colours);
  DrawIndexed(frame_, out);
}

IndexedImage TextScreenImage(const TextCell* cells, int cell_width) {
  // Drawn as the VGA draws it, with no cursor and blinking characters in their visible phase.
  std::vector<uint8_t> raster(static_cast<size_t>(kTextRasterWidth) * kTextRasterHeight);
  TextScreenLook look;
  look.CursorShown = false;
  DrawTextScreen(cells, look, raster.data());
  IndexedImage image{kTextRasterWidth, kTextRasterHeight, std::move(raster), {}};
  for (const auto& colour : TextModeColours()) {
    image.Colours.push_back({DacTo8Bit(colour[0]), DacTo8Bit(colour[1]), DacTo8Bit(colour[2])});
  }
  if (cell_width != 8) return image;
  // Each cell's ninth column left out, in place: every row keeps the glyphs' eight columns.
  const int width = kTextColumns * 8;
  // Compacting in place works because rows and columns are taken in rising order and the write
  // position never passes the read position. Output column 7 reads column 7 and column 8 reads
  // column 9, which skips the first cell's ninth column.
  for (int y = 0; y < kTextRasterHeight; ++y) {
    const uint8_t* in = &image.Pixels[static_cast<size_t>(y) * kTextRasterWidth];
    uint8_t* out = &image.Pixels[static_cast<size_t>(y) * width];
    for (int x = 0; x < width; ++x) out[x] = in[x / 8 * kTextCellWidth + x % 8];
  }
  image.Width = width;
  image.Pixels.resize(static_cast<size_t>(width) * kTextRasterHeight);
  return image;
}

IndexedImage TextScreenImageFor(const TextCell* cells, int width, int height) {
  // A width of 1280 takes 8-pixel cells, so each column is simply doubled; 720 or 1440 keeps the
  // 9-pixel ones.
  IndexedImage native = TextScreenImage(cells, width % 640 == 0 ? 8 : 9);
  if (native.Width == width && native.Height == height) return native;
  return Resample(native, width, height);
}

int RunLengthCs(size_t shown_frames) {
  // Adding half the divisor before dividing rounds to nearest: 5 frames give (1000 + 70) / 140 = 7
  // centiseconds, for an exact 7.14.
  return static_cast<int>((shown_frames * 100 * 2 + kDisplayHz) / (2 * kDisplayHz));
}

bool GifClock::Takes(size_t shown) {
  if (tick_cs_ < 2) return false;
  // Tick k is at k * tick_cs centiseconds; the display is then showing frame
  // floor(k * tick_cs * 70 / 100). Frames come in order, so the ticks before this frame are past.
  bool taken = false;
  const size_t tick = static_cast<size_t>(tick_cs_);
  // Both sides are scaled by 70 to avoid fractions: frame n covers n * 100 up to, but not
  // including, (n + 1) * 100. With 3-centisecond ticks, tick 1 is at 210 and falls on frame 2.
  // Ticks lie at least 140 apart, so a frame fed in order meets at most one.
  while (next_tick_ * tick * kDisplayHz < (shown + 1) * 100) {
    if (!taken && next_tick_ * tick * kDisplayHz >= shown * 100) {
      open_.push_back({shown, next_tick_ * tick});
      ++ticks_;
      taken = true;
    }
    ++next_tick_;
  }
  // Only the last tick can be dropped at the end, so every delay but the last one's is known
  // once two ticks follow it.
  if (open_.size() > 2) Settle(open_.size() - 2);
  return taken;
}

// Each delay reads the start of the following tick, so count must be less than the number of open
// ticks.
void GifClock::Settle(size_t count) {
  for (size_t i = 0; i < count; ++i) {
    settled_.push_back({open_[i].Shown, static_cast<int>(open_[i + 1].StartCs - open_[i].StartCs)});
  }
  open_.erase(open_.begin(), open_.begin() + static_cast<std::ptrdiff_t>(count));
}

void GifClock::Finish(size_t shown_frames) {
  if (open_.empty()) return;
  // A one-frame run rounds to 1 centisecond; the floor of 2 keeps its only delay from falling
  // below the minimum.
  const size_t total_cs = static_cast<size_t>(std::max(RunLengthCs(shown_frames), 2));
  // A tick after the run's length rounded to whole centiseconds is not kept; and the last tick
  // gives way when fewer than 2 centiseconds would be left for it.
  if (open_.back().StartCs >= total_cs && ticks_ > 1) {
    open_.pop_back();
    --ticks_;
  }
  // Five frames at 3-centisecond ticks last 7, with ticks at 0, 3 and 6. The last would get 1, so
  // it goes, and the delays become 3 and 4, still adding up to 7.
  if (ticks_ > 1 && !open_.empty() && total_cs - open_.back().StartCs < 2) {
    open_.pop_back();
    --ticks_;
  }
  if (open_.empty()) return;
  Settle(open_.size() - 1);
  settled_.push_back({open_[0].Shown, static_cast<int>(total_cs - open_[0].StartCs)});
  open_.clear();
}

bool GifClock::NextSettled(GifTiming& timing) {
  // Storage is recycled only once everything has been handed out, so callers should keep asking
  // until this returns false.
  if (handed_out_ == settled_.size()) {
    settled_.clear();
    handed_out_ = 0;
    return false;
  }
  timing = settled_[handed_out_++];
  return true;
}

std::vector<GifTiming> ChooseGifFrames(size_t shown_frames, int tick_cs) {
  std::vector<GifTiming> timings;
  GifClock clock(tick_cs);
  GifTiming timing;
  for (size_t shown = 0; shown < shown_frames; ++shown) {
    // The result can be ignored here because the timings carry the frame numbers. A tick below 2
    // takes no frame and yields an empty list.
    clock.Takes(shown);
    while (clock.NextSettled(timing)) timings.push_back(timing);
  }
  clock.Finish(shown_frames);
  while (clock.NextSettled(timing)) timings.push_back(timing);
  return timings;
}

bool FrameList::Parse(const char* list) {
  ranges_.clear();
  all_ = std::strcmp(list, "all") == 0;
  if (all_) return true;
  const char* at = list;
  auto number = [&at](size_t& value) {
    // strtoul alone would accept leading spaces and signs, so a digit is demanded first; errno
    // then catches a number too large for it.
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
    if (first < 1 || last < first) return false;
    ranges_.emplace_back(first, last);
    if (*at == '\0') break;
    // After a comma the loop demands another number, so a trailing or doubled comma fails there.
    if (*at++ != ',') return false;
  }
  std::sort(ranges_.begin(), ranges_.end());
  std::vector<std::pair<size_t, size_t>> merged;
  for (const auto& range : ranges_) {
    // Ranges that overlap or merely touch are joined: "4,1-3" becomes 1-4. Contains and Last rely
    // on this; with "1-10,3-4" left unmerged, frame 7 would be tested against 3-4 alone and
    // missed.
    if (!merged.empty() && range.first <= merged.back().second + 1) {
      merged.back().second = std::max(merged.back().second, range.second);
    } else {
      merged.push_back(range);
    }
  }
  ranges_ = std::move(merged);
  return true;
}

bool FrameList::Contains(size_t number) const {
  if (all_) return number >= 1;
  // Finds the first range starting beyond number; the range just before it is then the only one
  // that can hold number.
  const auto after = std::upper_bound(
      ranges_.begin(), ranges_.end(), number,
      [](size_t n, const std::pair<size_t, size_t>& range) { return n < range.first; });
  return after != ranges_.begin() && number <= std::prev(after)->second;
}

bool ParseFrameList(const char* list, size_t shown_frames, std::vector<size_t>& numbers) {
  numbers.clear();
  FrameList frames;
  // For "all", Last is 0, so the bound check passes whatever the run's length.
  if (!frames.Parse(list) || frames.Last() > shown_frames) return false;
  for (size_t n = 1; n <= shown_frames; ++n) {
    if (frames.Contains(n)) numbers.push_back(n);
  }
  return true;
}

}  // namespace endscreen
