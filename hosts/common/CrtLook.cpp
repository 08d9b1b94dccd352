#include "hosts/common/CrtLook.h"

#include <algorithm>
#include <cstring>

namespace endscreen {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// Mixes two rows of words byte by byte, each byte (a * (8 - k) + b * k + 4) / 8 with its own
// weight k: no byte depends on another, so the compiler does many at once in vector registers.
// The opaque bytes mix to themselves.
void MixBytes(const uint8_t* a, const uint8_t* b, const uint8_t* weights, size_t count,
              uint8_t* out) {
  for (size_t i = 0; i < count; ++i) {
    const unsigned k = weights[i];
    out[i] = static_cast<uint8_t>((a[i] * (kCrtBlendSteps - k) + b[i] * k + 4) >> 3);
  }
}

constexpr auto kGapChannel = [] {
  struct Table {
    uint8_t Level[256];
  } table{};
  for (int c = 0; c < 256; ++c) table.Level[c] = CrtGapChannel(c);
  return table;
}();

uint32_t Darken(uint32_t rgb) {
  return kOpaque | uint32_t{kGapChannel.Level[(rgb >> 16) & 0xFF]} << 16 |
         uint32_t{kGapChannel.Level[(rgb >> 8) & 0xFF]} << 8 | kGapChannel.Level[rgb & 0xFF];
}

// The first of count outputs that shows source pixel p of n, sampled at the outputs' centres:
// the least i with (2i + 1) * n / 2count >= p.
int FirstOutput(int64_t p, int n, int count) {
  return static_cast<int>((2 * p * count + n - 1) / (2 * int64_t{n}));
}

}  // namespace

void CrtScaler::Configure(CrtLook look, int source_width, int source_height, int width,
                          int height) {
  look_ = look;
  source_width_ = source_width;
  source_height_ = source_height;
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  gaps_ = look.Scanlines && height_ >= kCrtRowsPerScanlineForGaps * kCrtScanlines;

  rows_.assign(static_cast<size_t>(height_), Row{});
  for (int y = 0; y < height_;) {
    // One scanline's run of rows, of which the last third (at least one) is its gap.
    const auto scanline = static_cast<int>((2LL * y + 1) * kCrtScanlines / (2LL * height_));
    const int end = std::min(height_, FirstOutput(scanline + 1, kCrtScanlines, height_));
    const int run = std::max(end - y, 1);
    const int gap_from = end - std::max(1, run / 3);
    for (int row = y; row < y + run; ++row) {
      rows_[row].Source = static_cast<uint16_t>(scanline * source_height / kCrtScanlines);
      rows_[row].Gap = gaps_ && row >= gap_from;
    }
    y += run;
  }

  columns_.assign(static_cast<size_t>(width_), Column{});
  weights_.assign(look.Soft ? static_cast<size_t>(width_) * 4 : 0, 0);
  own_.assign(look.Soft ? static_cast<size_t>(width_) : 0, 0);
  neighbours_.assign(look.Soft ? static_cast<size_t>(width_) : 0, 0);
  row_colours_.assign(look.Soft ? static_cast<size_t>(std::max(source_width, 0)) : 0, 0);
  for (int x = 0; x < width_; ++x) {
    // The centre of output column x lies at u = (2x + 1) * w / 2W source pixels: pixel floor(u),
    // fraction r / 2W into it.
    const int64_t position = (2LL * x + 1) * source_width;
    const auto source = static_cast<int>(position / (2LL * width_));
    const auto r = static_cast<int64_t>(position % (2LL * width_));
    Column& column = columns_[x];
    column.Source = column.Neighbour = static_cast<uint16_t>(source);
    if (!look.Soft) continue;
    // Between two centres the neighbour's share grows linearly from 0 at the pixel's own centre
    // to 1/2 at the boundary: it is the distance from the own centre, |r - W| / 2W, which in
    // eighths to the nearest is 4 * |r - W| / W rounded.
    const int64_t off = r - width_;
    const int neighbour = off < 0 ? source - 1 : source + 1;
    if (neighbour < 0 || neighbour >= source_width) continue;
    const int64_t distance = off < 0 ? -off : off;
    column.Neighbour = static_cast<uint16_t>(neighbour);
    column.Share = static_cast<uint8_t>((8 * distance + width_) / (2LL * width_));
    for (int byte = 0; byte < 4; ++byte) weights_[4 * static_cast<size_t>(x) + byte] = column.Share;
  }
}

void CrtScaler::SetColours(const uint32_t* colours, int count) {
  count = std::clamp(count, 0, 256);
  uint32_t wanted[256] = {};
  for (int i = 0; i < count; ++i) wanted[i] = colours[i] & 0xFFFFFFu;
  // The colours change once a run, the frames every tick.
  if (coloured_ && std::memcmp(wanted, colours_, sizeof wanted) == 0) return;
  std::memcpy(colours_, wanted, sizeof wanted);
  coloured_ = true;
  for (int i = 0; i < 256; ++i) {
    lit_[i] = kOpaque | wanted[i];
    gap_[i] = Darken(wanted[i]);
  }
}

void CrtScaler::DrawRow(const uint8_t* source, bool gap, int x0, int x1, uint32_t* out) const {
  const Column* columns = columns_.data();
  if (!look_.Soft) {
    const uint32_t* table = gap ? gap_ : lit_;
    for (int x = x0; x < x1; ++x) *out++ = table[source[columns[x].Source]];
    return;
  }
  // The source row's colours, once a source pixel; each column's own colour and its
  // neighbour's from them; then the two mixed by the column's weight.
  uint32_t* colours = row_colours_.data();
  const int first = std::min(columns[x0].Source, columns[x0].Neighbour);
  const int last = std::max(columns[x1 - 1].Source, columns[x1 - 1].Neighbour);
  for (int i = first; i <= last; ++i) colours[i] = lit_[source[i]];
  uint32_t* own = own_.data();
  uint32_t* neighbours = neighbours_.data();
  for (int x = x0; x < x1; ++x) {
    own[x] = colours[columns[x].Source];
    neighbours[x] = colours[columns[x].Neighbour];
  }
  const size_t bytes = static_cast<size_t>(x1 - x0) * sizeof(uint32_t);
  MixBytes(reinterpret_cast<const uint8_t*>(own + x0),
           reinterpret_cast<const uint8_t*>(neighbours + x0), weights_.data() + 4 * x0, bytes,
           reinterpret_cast<uint8_t*>(out));
  if (gap) {
    for (int x = 0; x < x1 - x0; ++x) out[x] = Darken(out[x]);
  }
}

void CrtScaler::Draw(const uint8_t* pixels, int x0, int y0, int x1, int y1, uint32_t* out,
                     ptrdiff_t stride) const {
  x0 = std::clamp(x0, 0, width_);
  x1 = std::clamp(x1, x0, width_);
  y0 = std::clamp(y0, 0, height_);
  y1 = std::clamp(y1, y0, height_);
  if (x0 == x1) return;
  const size_t bytes = static_cast<size_t>(x1 - x0) * sizeof(uint32_t);
  // Every output row of a source row is one of two: lit or gap. Each is worked out once and
  // copied for the rows that repeat it.
  const uint32_t* drawn[2] = {nullptr, nullptr};
  int drawn_source[2] = {-1, -1};
  for (int y = y0; y < y1; ++y) {
    const Row row = rows_[y];
    uint32_t* line = out + y * stride + x0;
    const int kind = row.Gap ? 1 : 0;
    if (drawn_source[kind] == row.Source) {
      std::memcpy(line, drawn[kind], bytes);
    } else if (look_.Soft && row.Gap && drawn_source[0] == row.Source) {
      // The gap of a soft row is its lit row darkened: cheaper than mixing it again.
      const uint32_t* lit = drawn[0];
      for (int x = 0; x < x1 - x0; ++x) line[x] = Darken(lit[x]);
      drawn[kind] = line;
      drawn_source[kind] = row.Source;
    } else {
      DrawRow(pixels + static_cast<ptrdiff_t>(row.Source) * source_width_, row.Gap, x0, x1, line);
      drawn[kind] = line;
      drawn_source[kind] = row.Source;
    }
  }
}

void CrtScaler::OutputArea(int source_x, int source_y, int source_width, int source_height, int& x0,
                           int& y0, int& x1, int& y1) const {
  int left = source_x, right = source_x + source_width;
  if (look_.Soft) {
    // A pixel's neighbours show some of it.
    --left;
    ++right;
  }
  left = std::clamp(left, 0, source_width_);
  right = std::clamp(right, left, source_width_);
  const int top = std::clamp(source_y, 0, source_height_);
  const int bottom = std::clamp(source_y + source_height, top, source_height_);
  x0 = FirstOutput(left, source_width_, width_);
  x1 = FirstOutput(right, source_width_, width_);
  // The first scanline that shows a source row, then the first output row of that scanline.
  const auto first_scanline = [&](int row) {
    return source_height_ > 0 ? (int64_t{row} * kCrtScanlines + source_height_ - 1) / source_height_
                              : 0;
  };
  y0 = FirstOutput(first_scanline(top), kCrtScanlines, height_);
  y1 = FirstOutput(first_scanline(bottom), kCrtScanlines, height_);
}

}  // namespace endscreen
