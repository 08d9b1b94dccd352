// Bytes per frame that the terminal host sends while the wave moves, against full truecolor
// repaints of the same frames, for a terminal of a given size. The frames come from a headless run.
//
//   terminal-frame-bytes [columns rows [frames]]     (default 160 50 700)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hosts/common/TextPainter.h"
#include "hosts/common/VgaColours.h"
#include "hosts/headless/HeadlessRecord.h"
#include "hosts/terminal/CellPainter.h"

using namespace endscreen;

namespace {

// A repaint as a plain renderer sends it: every cell with both its colours, row by row.
size_t PlainRepaintBytes(const uint8_t* pixels, const Palette& colours, const CellLayout& layout) {
  size_t bytes = 0;
  char cell[64];
  for (int row = 0; row < layout.Height; ++row) {
    bytes += static_cast<size_t>(
        std::snprintf(cell, sizeof cell, "\x1b[%d;%dH", layout.Top + row + 1, layout.Left + 1));
    for (int column = 0; column < layout.Width; ++column) {
      const int x = (2 * column + 1) * kFrameColumns / (2 * layout.Width);
      const int top = (4 * row + 1) * kFrameRows / (4 * layout.Height);
      const int bottom = (4 * row + 3) * kFrameRows / (4 * layout.Height);
      const uint8_t* t = colours.Bytes + 3 * pixels[top * kFrameColumns + x];
      const uint8_t* b = colours.Bytes + 3 * pixels[bottom * kFrameColumns + x];
      bytes += static_cast<size_t>(std::snprintf(
          cell, sizeof cell, "\x1b[38;2;%d;%d;%d;48;2;%d;%d;%dm\xE2\x96\x80", DacTo8Bit(t[0]),
          DacTo8Bit(t[1]), DacTo8Bit(t[2]), DacTo8Bit(b[0]), DacTo8Bit(b[1]), DacTo8Bit(b[2])));
    }
  }
  return bytes;
}

// A repaint of every cell of the terminal (black around the picture) by a lean renderer that
// draws each cell as ▀ (a blank when its halves agree) and sends no colour code already in force,
// row by row from left to right. A fixed yardstick: it does not change when the painter does.
size_t LeanRepaintBytes(const uint8_t* pixels, const Palette& colours, const CellLayout& layout) {
  size_t bytes = 0;
  char text[64];
  int foreground = -1;
  int background = -1;
  const auto colour_bytes = [&](int colour) {
    return static_cast<size_t>(std::snprintf(text, sizeof text, "38;2;%d;%d;%d", colour >> 16,
                                             colour >> 8 & 0xFF, colour & 0xFF));
  };
  for (int row = 0; row < layout.Rows; ++row) {
    bytes += static_cast<size_t>(std::snprintf(text, sizeof text, "\x1b[%d;1H", row + 1));
    for (int column = 0; column < layout.Columns; ++column) {
      int top = 0;
      int bottom = 0;
      const int x = column - layout.Left;
      const int y = row - layout.Top;
      if (x >= 0 && x < layout.Width && y >= 0 && y < layout.Height) {
        const int source_x = (2 * x + 1) * kFrameColumns / (2 * layout.Width);
        const int top_y = (4 * y + 1) * kFrameRows / (4 * layout.Height);
        const int bottom_y = (4 * y + 3) * kFrameRows / (4 * layout.Height);
        for (const auto& [colour, source_y] :
             {std::pair{&top, top_y}, std::pair{&bottom, bottom_y}}) {
          const uint8_t* rgb = colours.Bytes + 3 * pixels[source_y * kFrameColumns + source_x];
          *colour = DacTo8Bit(rgb[0]) << 16 | DacTo8Bit(rgb[1]) << 8 | DacTo8Bit(rgb[2]);
        }
      }
      const bool set_foreground = top != bottom && top != foreground;
      const bool set_background = bottom != background;
      if (set_foreground || set_background) bytes += 3;
      if (set_foreground && set_background) bytes += 1;
      if (set_foreground) bytes += colour_bytes(top), foreground = top;
      if (set_background) bytes += colour_bytes(bottom), background = bottom;
      bytes += top == bottom ? 1 : 3;
    }
  }
  return bytes + 16;  // and the synchronized update around it
}

}  // namespace

int main(int argc, char** argv) {
  const int columns = argc > 2 ? std::atoi(argv[1]) : 160;
  const int rows = argc > 2 ? std::atoi(argv[2]) : 50;
  const uint32_t frames = argc > 3 ? static_cast<uint32_t>(std::atoi(argv[3])) : 700;

  HeadlessSetup setup;
  setup.Events.push_back({HeadlessEvent::Kind::Keystroke, frames, 0x1C0D});
  const RecordedRun run = RunRecorded(setup);
  if (!run.FirstVisibleColours || run.Frames.size() < frames) {
    std::fprintf(stderr, "terminal-frame-bytes: the headless run did not show %u frames\n", frames);
    return 1;
  }

  CellPainter changed(ColourDepth::TrueColour);
  CellPainter changed256(ColourDepth::Palette256);
  CellPainter full(ColourDepth::TrueColour);
  for (CellPainter* painter : {&changed, &changed256, &full}) {
    painter->SetColours(*run.FirstVisibleColours);
    painter->Fit(columns, rows);
  }
  double changed_bytes = 0, changed256_bytes = 0, full_bytes = 0, plain_bytes = 0, lean_bytes = 0;
  size_t most = 0;
  std::string out;
  // The first frame is a full paint for every method; the moving wave begins with the second.
  for (uint32_t i = 0; i < frames; ++i) {
    const uint8_t* pixels = run.Frames[i].data();
    out.clear();
    changed.PaintFrame(pixels, true, out);
    if (i > 0) {
      changed_bytes += static_cast<double>(out.size());
      if (out.size() > most) most = out.size();
    }
    out.clear();
    changed256.PaintFrame(pixels, true, out);
    if (i > 0) changed256_bytes += static_cast<double>(out.size());
    out.clear();
    full.Invalidate();
    full.PaintFrame(pixels, true, out);
    if (i > 0) full_bytes += static_cast<double>(out.size());
    if (i > 0) {
      plain_bytes += static_cast<double>(
          PlainRepaintBytes(pixels, *run.FirstVisibleColours, changed.Layout()));
      lean_bytes +=
          static_cast<double>(LeanRepaintBytes(pixels, *run.FirstVisibleColours, changed.Layout()));
    }
  }
  const double counted = frames - 1;
  const CellLayout& layout = changed.Layout();
  std::printf("terminal %dx%d, picture %dx%d cells, %u frames of the display loop\n", columns, rows,
              layout.Width, layout.Height, frames);
  std::printf("plain full repaint (SGR per cell):  %8.0f bytes/frame\n", plain_bytes / counted);
  std::printf("lean full repaint (no repeated SGR): %8.0f bytes/frame\n", lean_bytes / counted);
  std::printf("full repaint by the painter:         %8.0f bytes/frame (after a resize)\n",
              full_bytes / counted);
  std::printf(
      "changed cells, truecolor:            %8.0f bytes/frame (largest %zu): "
      "%.1f %% of the plain repaint, %.1f %% of the lean one\n",
      changed_bytes / counted, most, 100.0 * changed_bytes / plain_bytes,
      100.0 * changed_bytes / lean_bytes);
  std::printf("changed cells, 256 colours:          %8.0f bytes/frame\n",
              changed256_bytes / counted);
  std::printf("at 70 frames/s, truecolor:           %8.0f KiB/s\n",
              changed_bytes / counted * 70 / 1024);

  // How far each smaller depth takes the picture's colours from what the VGA showed: the CIELAB
  // distance from each of the stored palette's colours to the one the terminal is sent, over the
  // palette and over the picture's pixels (weighted by how much of the picture each colour is).
  uint64_t uses[kPaletteEntries] = {};
  const uint8_t* first = run.Frames[0].data();
  for (int i = 0; i < kFrameBytes; ++i) ++uses[first[i]];
  for (const auto& [depth, name] : {std::pair{ColourDepth::Palette256, "256 colours"},
                                    std::pair{ColourDepth::Palette16, "16 colours "},
                                    std::pair{ColourDepth::Palette8, "8 colours  "}}) {
    double sum = 0, worst = 0, weighted = 0;
    for (int i = 0; i < kPaletteEntries; ++i) {
      const uint8_t* dac = run.FirstVisibleColours->Bytes + 3 * i;
      const uint8_t r = DacTo8Bit(dac[0]), g = DacTo8Bit(dac[1]), b = DacTo8Bit(dac[2]);
      const uint32_t colour = static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
      const uint32_t sent = XtermColour(static_cast<uint8_t>(NearestColour(depth, r, g, b)));
      const double error = PerceivedDistance(colour, sent);
      sum += error;
      weighted += error * static_cast<double>(uses[i]);
      if (error > worst) worst = error;
    }
    std::printf(
        "colour error, %s (CIELAB):  mean %.1f over the palette, %.1f over the picture, "
        "worst %.1f\n",
        name, sum / kPaletteEntries, weighted / kFrameBytes, worst);
  }
  return 0;
}
