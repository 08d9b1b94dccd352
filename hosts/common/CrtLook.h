// The picture as a VGA monitor showed it, for hosts that offer that look: the adapter scanned
// both of its modes as 400 lines (the 200 rows of the 320x200 mode twice each, the 400 rows of
// the text mode once), and the beam left darker gaps between its lines and softened neighbouring
// pixels into each other. Off, every host shows sharp square pixels as before.
//
// The rules, applied to a picture of palette indices and its colours at any output size:
//   - Rows and columns are sampled at their centres: output pixel (x, y) of a W x H output shows
//     source column (2x + 1) * w / 2W and scanline (2y + 1) * 400 / 2H, rounded down; scanline s
//     shows source row s * h / 400.
//   - Scanlines: once the output has at least 2 rows per scanline (H >= 800), the last third of
//     each scanline's rows (at least one) are its gap, where every colour channel c becomes
//     round(c * 102 / 255), c * 0.4. Below that the rows are the plain picture.
//   - Soft: each output pixel mixes its source pixel with the neighbour whose centre is nearer,
//     as a linear interpolation between the two centres: the neighbour's share is 1/2 minus the
//     distance from the boundary, in source pixels, rounded to the nearest eighth (halves up);
//     each channel is (a * (8 - k) + b * k + 4) / 8, rounded down. The gap darkens the mixture.
//   - No curvature: the picture stays a flat rectangle.
// The output is 32-bit words 0xFFRRGGBB. Everything that depends on the size is worked out once
// by Configure; Draw allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace endscreen {

// Which parts of the look are asked for.
struct CrtLook {
  bool Scanlines = false;  // the 400 lines and their gaps
  bool Soft = false;       // the beam's width: neighbouring pixels blended horizontally
  bool On() const { return Scanlines || Soft; }
  friend bool operator==(const CrtLook&, const CrtLook&) = default;
};

inline constexpr int kCrtScanlines = 400;
// The gaps appear once each scanline has this many output rows: at fewer, a gap would take half
// the picture's rows or more and the picture would mostly show its gaps.
inline constexpr int kCrtRowsPerScanlineForGaps = 2;
// The gap's brightness: each channel times kCrtGapLevel / 255 (0.4), rounded to the nearest. An
// exact fraction of 255, so that a GPU's multiplying blend of normalised 8-bit values gives the
// same result as this arithmetic.
inline constexpr int kCrtGapLevel = 102;
// The soft blend's weights are in eighths.
inline constexpr int kCrtBlendSteps = 8;

// One channel in the gap.
constexpr uint8_t CrtGapChannel(int c) {
  return static_cast<uint8_t>((c * kCrtGapLevel + 127) / 255);
}

class CrtScaler {
 public:
  // The maps for a source of source_width x source_height pixels (200 rows for the graphics mode,
  // 400 for the text screen; at most 400) drawn at width x height. Allocates; call it when a size
  // changes, not per frame.
  void Configure(CrtLook look, int source_width, int source_height, int width, int height);

  // The colours the source's indices stand for, 0xRRGGBB (count entries, at most 256); the
  // tables are made again only when they changed.
  void SetColours(const uint32_t* colours, int count = 256);

  // Output rows [y0, y1) and columns [x0, x1) from the source's pixels (row-major, source_width
  // a row) into out, where output pixel (x, y) is out[y * stride + x].
  void Draw(const uint8_t* pixels, int x0, int y0, int x1, int y1, uint32_t* out,
            ptrdiff_t stride) const;
  void Draw(const uint8_t* pixels, uint32_t* out) const {
    Draw(pixels, 0, 0, width_, height_, out, width_);
  }

  // The output rectangle [x0, x1) x [y0, y1) that shows a changed source rectangle (for hosts
  // that redraw only what changed); with the soft blend it reaches one pixel further either way.
  void OutputArea(int source_x, int source_y, int source_width, int source_height, int& x0, int& y0,
                  int& x1, int& y1) const;

  // The layout, for hosts that draw it by other means (a GPU's blend, a GIF's own colours).
  int Width() const { return width_; }
  int Height() const { return height_; }
  CrtLook Look() const { return look_; }
  bool GapsShown() const { return gaps_; }
  int SourceRow(int y) const { return rows_[y].Source; }
  bool GapRow(int y) const { return rows_[y].Gap; }
  int SourceColumn(int x) const { return columns_[x].Source; }

 private:
  struct Row {
    uint16_t Source = 0;
    bool Gap = false;
  };
  struct Column {
    uint16_t Source = 0;
    uint16_t Neighbour = 0;
    uint8_t Share = 0;  // the neighbour's share in eighths
  };

  void DrawRow(const uint8_t* source, bool gap, int x0, int x1, uint32_t* out) const;

  CrtLook look_{};
  int source_width_ = 0, source_height_ = 0;
  int width_ = 0, height_ = 0;
  bool gaps_ = false;
  std::vector<Row> rows_;
  std::vector<Column> columns_;
  // For the soft blend: each column's weight, once for each byte of its word; and the colours
  // being mixed, a source row's and an output row's worth (scratch for Draw, which is why Draw is
  // not for two threads at once).
  std::vector<uint8_t> weights_;
  mutable std::vector<uint32_t> row_colours_, own_, neighbours_;
  uint32_t lit_[256] = {};
  uint32_t gap_[256] = {};
  uint32_t colours_[256] = {};  // what the tables were made from
  bool coloured_ = false;
};

}  // namespace endscreen
