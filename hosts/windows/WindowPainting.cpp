// The pictures drawn into the window: the 320x200 display and the 80x25 text screen as 8-bit
// DIBs whose colour tables are the DAC, stretched into the largest 4:3 area, the rest black.
#include <algorithm>

#include "hosts/common/VgaColours.h"
#include "hosts/windows/WindowsHost.h"

namespace endscreen::windows {

namespace {

// The DAC holds six bits a channel, so the mask keeps the low six bits of each byte and with them
// the table index within 0 to 63: 63 stays 63, while 64 wraps to 0.
RGBQUAD Colour(uint8_t red6, uint8_t green6, uint8_t blue6) {
  RGBQUAD quad{};
  quad.rgbRed = kDacTo8Bit[red6 & 63];
  quad.rgbGreen = kDacTo8Bit[green6 & 63];
  quad.rgbBlue = kDacTo8Bit[blue6 & 63];
  return quad;
}

// A top-down 8-bit DIB of this size with a full colour table.
void DescribePicture(BITMAPINFOHEADER& header, int width, int height) {
  header.biSize = sizeof header;
  header.biWidth = width;
  // A negative height tells GDI that the first row in memory is the top one; with a positive
  // height the picture would stand on its head.
  header.biHeight = -height;
  header.biPlanes = 1;
  header.biBitCount = 8;
  header.biCompression = BI_RGB;
  header.biClrUsed = kPaletteEntries;
}

}  // namespace

// Runs once from the constructor, before there is a window. SetColours and LoadDefaultColours
// write only the frame's table, so loading display colours leaves the 16 text colours set here
// alone.
void WindowsHost::DescribePictures() {
  DescribePicture(frame_info_.Header, kFrameColumns, kFrameRows);
  LoadDefaultColours();
  DescribePicture(text_info_.Header, kTextRasterWidth, kTextRasterHeight);
  const auto text_colours = TextModeColours();
  for (int i = 0; i < 16; ++i) {
    text_info_.Colours[i] = Colour(text_colours[i][0], text_colours[i][1], text_colours[i][2]);
  }
}

// SetVideoMode calls this for every mode, so colours loaded through SetColours do not outlive a
// mode set.
void WindowsHost::LoadDefaultColours() {
  const Palette palette = DefaultVgaPalette();
  for (int i = 0; i < kPaletteEntries; ++i) {
    frame_info_.Colours[i] =
        Colour(palette.Bytes[i * 3], palette.Bytes[i * 3 + 1], palette.Bytes[i * 3 + 2]);
  }
}

void WindowsHost::SetColours(uint16_t first, uint16_t count, const uint8_t* red_green_blue) {
  // Entries past the end of the table are dropped: with 256 entries, first 250 and count 10 write
  // 250 to 255. The sum is an int, so it cannot wrap at 16 bits. Nothing is drawn here; the new
  // colours show at the next paint.
  for (int i = 0; i < count && first + i < kPaletteEntries; ++i) {
    const uint8_t* entry = red_green_blue + i * 3;
    frame_info_.Colours[first + i] = Colour(entry[0], entry[1], entry[2]);
  }
}

// Draws at once rather than waiting for WM_PAINT. WM_PAINT calls Paint directly, so those repaints
// are not reported to the observer.
void WindowsHost::Redraw() {
  if (window_ == nullptr || !visible_) return;
  HDC dc = GetDC(window_);
  Paint(dc);
  ReleaseDC(window_, dc);
  // Told only after the device context is released, since an observer may keep the run waiting
  // inside this call, as the probe does with HoldPicture.
  if (observer_ != nullptr) {
    RECT client{};
    GetClientRect(window_, &client);
    HostObserver::Present present;
    present.FramesWritten = frames_written_;
    present.TextScreen = screen_ == Screen::WindowText;
    // The same conditions choose the branch in Paint; the two must change together.
    present.PictureVisible = present.TextScreen || (screen_ == Screen::WindowGraphics && shown_);
    present.Width = client.right;
    present.Height = client.bottom;
    present.Picture = FitFourByThree(client.right, client.bottom);
    observer_->Presented(present);
  }
}

void WindowsHost::Paint(HDC dc) {
  RECT client{};
  GetClientRect(window_, &client);
  const Area picture = FitFourByThree(client.right, client.bottom);
  auto* black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  // The borders around the picture, never under it: nothing flickers.
  const RECT borders[] = {
      {0, 0, client.right, picture.Y},
      {0, picture.Y + picture.Height, client.right, client.bottom},
      {0, picture.Y, picture.X, picture.Y + picture.Height},
      {picture.X + picture.Width, picture.Y, client.right, picture.Y + picture.Height}};
  // A picture of 800x600 at X 100 in a 1000x600 client area leaves the top and bottom strips
  // empty, so only the left and right ones are filled.
  for (const RECT& border : borders) {
    if (border.right > border.left && border.bottom > border.top) FillRect(dc, &border, black);
  }
  if (picture.Width <= 0) return;
  // Each window pixel takes one source pixel: sharp, and every pixel a palette colour.
  SetStretchBltMode(dc, COLORONCOLOR);
  // The text screen is drawn even while shown_ is false; blanking affects the graphics display
  // alone.
  if (screen_ == Screen::WindowText) {
    StretchDIBits(dc, picture.X, picture.Y, picture.Width, picture.Height, 0, 0, kTextRasterWidth,
                  kTextRasterHeight, text_raster_, reinterpret_cast<BITMAPINFO*>(&text_info_),
                  DIB_RGB_COLORS, SRCCOPY);
  } else if (screen_ == Screen::WindowGraphics && shown_) {
    StretchDIBits(dc, picture.X, picture.Y, picture.Width, picture.Height, 0, 0, kFrameColumns,
                  kFrameRows, frame_.Pixels, reinterpret_cast<BITMAPINFO*>(&frame_info_),
                  DIB_RGB_COLORS, SRCCOPY);
  } else {
    // WM_ERASEBKGND clears nothing, so without this fill the previous picture would stay in the
    // window.
    const RECT area{picture.X, picture.Y, picture.X + picture.Width, picture.Y + picture.Height};
    FillRect(dc, &area, black);
  }
}

// Changes only the raster in memory; callers follow it with Redraw to bring it to the window.
void WindowsHost::UpdateTextRaster() {
  const int64_t now = SteadyNow();
  // Multiplying before dividing keeps parts of a second: at 70 ticks a second, 500 ms gives 35,
  // where dividing first would give 0. A clock not past the start counts as 0, so a negative
  // difference never becomes a huge unsigned count.
  const uint64_t frames =
      now <= text_started_
          ? 0
          : static_cast<uint64_t>((now - text_started_) * kTicksPerSecond / kNanosecondsPerSecond);
  TextScreenLook look;
  look.Cursor = cursor_;
  look.Phase = BlinkPhaseAt(frames);
  text_phase_ = look.Phase;
  DrawTextScreen(cells_, look, text_raster_);
}

}  // namespace endscreen::windows
