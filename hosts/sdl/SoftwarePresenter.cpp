// The software path: the host scales the picture into the window's surface itself.
#include <cstring>
#include <memory>
#include <vector>

#include "hosts/sdl/PresenterParts.h"

namespace endscreen::sdl {

namespace {

// A surface whose pixels are the unit's own words, 0x..RRGGBB (X11's usual 24-bit visual): the
// look is drawn straight into it.
bool TakesCrtWords(const SDL_Surface* surface) {
  const SDL_PixelFormat* format = surface->format;
  return format->BytesPerPixel == 4 && format->Rmask == 0xFF0000u && format->Gmask == 0xFF00u &&
         format->Bmask == 0xFFu && surface->pitch % 4 == 0;
}

// ---- Software: scaling into the window's surface -------------------------------------------

class SoftwarePresenter final : public Presenter {
 public:
  // Into the window's own surface, or on Wayland into the canvas of the host's own buffers.
  SoftwarePresenter(SDL_Window* window, std::unique_ptr<WaylandCanvas> canvas, CrtLook look)
      : window_(window), canvas_(std::move(canvas)), look_(look) {}

  void DrawableSize(int& width, int& height) override {
    SDL_Surface* surface = WindowSurface();
    width = surface != nullptr ? surface->w : 0;
    height = surface != nullptr ? surface->h : 0;
  }

  void Invalidate() override { invalid_ = true; }

  void Draw(const IndexedPicture& picture, PictureArea changed) override {
    SDL_Surface* surface = Prepare(picture.Width, picture.Height);
    if (surface == nullptr) return;
    if (whole_) changed = {0, 0, picture.Width, picture.Height};
    changed = Clip(changed, picture.Width, picture.Height);
    if (changed.Empty() || area_.Width <= 0) {
      Finish(surface);
      return;
    }
    if (look_.On()) {
      DrawCrt(picture, changed, surface);
      Finish(surface);
      return;
    }
    LoadColourTable(picture.Colours, surface->format);

    const int x0 = FirstOutputOf(changed.X, source_width_, area_.Width);
    const int x1 = FirstOutputOf(changed.X + changed.Width, source_width_, area_.Width);
    const int y0 = FirstOutputOf(changed.Y, source_height_, area_.Height);
    const int y1 = FirstOutputOf(changed.Y + changed.Height, source_height_, area_.Height);
    const int bytes_per_pixel = surface->format->BytesPerPixel;
    const size_t row_bytes = static_cast<size_t>(x1 - x0) * bytes_per_pixel;
    uint8_t* const base = static_cast<uint8_t*>(surface->pixels) +
                          static_cast<ptrdiff_t>(area_.Y) * surface->pitch +
                          static_cast<ptrdiff_t>(area_.X + x0) * bytes_per_pixel;
    const uint8_t* previous = nullptr;
    int previous_source = -1;
    for (int y = y0; y < y1; ++y) {
      uint8_t* out = base + static_cast<ptrdiff_t>(y) * surface->pitch;
      const int source_row = SourceOf(y, source_height_, area_.Height);
      if (source_row == previous_source) {
        std::memcpy(out, previous, row_bytes);  // the same source row: the same pixels
      } else {
        ConvertRow(picture.Pixels + static_cast<ptrdiff_t>(source_row) * picture.Width, x0, x1, out,
                   surface);
      }
      previous = out;
      previous_source = source_row;
    }
    pending_ = Union(pending_, SDL_Rect{area_.X + x0, area_.Y + y0, x1 - x0, y1 - y0});
    Finish(surface);
  }

  void DrawBlack() override {
    SDL_Surface* surface =
        Prepare(source_width_ > 0 ? source_width_ : 320, source_height_ > 0 ? source_height_ : 200);
    if (surface == nullptr) return;
    const SDL_Rect picture{area_.X, area_.Y, area_.Width, area_.Height};
    SDL_FillRect(surface, &picture, SDL_MapRGB(surface->format, 0, 0, 0));
    pending_ = Union(pending_, picture);
    Finish(surface);
  }

  void Show() override {
    if (pending_.w <= 0 || pending_.h <= 0) return;
    if (canvas_ != nullptr) {
      canvas_->Send(pending_);
    } else {
      SDL_UpdateWindowSurfaceRects(window_, &pending_, 1);
    }
    pending_ = {};
  }

  bool ReadPixels(std::vector<uint8_t>& rgb, int& width, int& height) override {
    SDL_Surface* surface = WindowSurface();
    if (surface == nullptr) return false;
    width = surface->w;
    height = surface->h;
    rgb.resize(static_cast<size_t>(width) * height * 3);
    return SDL_ConvertPixels(width, height, surface->format->format, surface->pixels,
                             surface->pitch, SDL_PIXELFORMAT_RGB24, rgb.data(), width * 3) == 0;
  }

 private:
  SDL_Surface* WindowSurface() {
    return canvas_ != nullptr ? canvas_->Surface() : SDL_GetWindowSurface(window_);
  }

  // The window's surface, locked, with the maps for a picture of this size; after a resize or a
  // change of picture size the whole window is cleared and will be redrawn.
  SDL_Surface* Prepare(int picture_width, int picture_height) {
    SDL_Surface* surface = WindowSurface();
    if (surface == nullptr || surface->w <= 0 || surface->h <= 0) return nullptr;
    if (surface != surface_ || surface->w != width_ || surface->h != height_ ||
        picture_width != source_width_ || picture_height != source_height_) {
      invalid_ = true;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return nullptr;
    whole_ = invalid_;
    if (invalid_) {
      surface_ = surface;
      width_ = surface->w;
      height_ = surface->h;
      source_width_ = picture_width;
      source_height_ = picture_height;
      area_ = FitFourByThree(width_, height_);
      columns_.resize(static_cast<size_t>(area_.Width));
      for (int x = 0; x < area_.Width; ++x) {
        columns_[x] = static_cast<uint16_t>(SourceOf(x, source_width_, area_.Width));
      }
      row_buffer_.resize(static_cast<size_t>(area_.Width));
      if (look_.On()) {
        crt_.Configure(look_, source_width_, source_height_, area_.Width, area_.Height);
        if (!TakesCrtWords(surface)) {
          crt_buffer_.resize(static_cast<size_t>(area_.Width) * area_.Height);
        }
      }
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
      pending_ = {0, 0, width_, height_};
      invalid_ = false;
    }
    return surface;
  }

  void Finish(SDL_Surface* surface) {
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  }

  // The monitor look: the shared unit scales and colours in one pass, straight into the surface
  // when it takes the unit's words, else through a picture of them converted by SDL.
  void DrawCrt(const IndexedPicture& picture, PictureArea changed, SDL_Surface* surface) {
    crt_.SetColours(picture.Colours);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    crt_.OutputArea(changed.X, changed.Y, changed.Width, changed.Height, x0, y0, x1, y1);
    if (x0 >= x1 || y0 >= y1) return;
    uint8_t* const area = static_cast<uint8_t*>(surface->pixels) +
                          static_cast<ptrdiff_t>(area_.Y) * surface->pitch +
                          static_cast<ptrdiff_t>(area_.X) * surface->format->BytesPerPixel;
    if (TakesCrtWords(surface)) {
      crt_.Draw(picture.Pixels, x0, y0, x1, y1, reinterpret_cast<uint32_t*>(area),
                surface->pitch / 4);
    } else {
      crt_.Draw(picture.Pixels, x0, y0, x1, y1, crt_buffer_.data(), area_.Width);
      SDL_ConvertPixels(x1 - x0, y1 - y0, SDL_PIXELFORMAT_ARGB8888,
                        crt_buffer_.data() + static_cast<ptrdiff_t>(y0) * area_.Width + x0,
                        area_.Width * 4, surface->format->format,
                        area + static_cast<ptrdiff_t>(y0) * surface->pitch +
                            static_cast<ptrdiff_t>(x0) * surface->format->BytesPerPixel,
                        surface->pitch);
    }
    pending_ = Union(pending_, SDL_Rect{area_.X + x0, area_.Y + y0, x1 - x0, y1 - y0});
  }

  void LoadColourTable(const uint32_t* colours, const SDL_PixelFormat* format) {
    // The palette changes once a run, the frames every tick: convert it only when it changed.
    if (format->format == table_format_ &&
        std::memcmp(colours, table_source_, sizeof table_source_) == 0) {
      return;
    }
    table_format_ = format->format;
    std::memcpy(table_source_, colours, sizeof table_source_);
    const bool native = format->BytesPerPixel == 4 || format->BytesPerPixel == 2;
    for (int i = 0; i < 256; ++i) {
      const uint32_t rgb = colours[i];
      const uint8_t r = static_cast<uint8_t>(rgb >> 16), g = static_cast<uint8_t>(rgb >> 8),
                    b = static_cast<uint8_t>(rgb);
      table_[i] = native ? SDL_MapRGB(format, r, g, b) : 0xFF000000u | rgb;
    }
  }

  // Output columns [x0, x1) of one row, from its source row, in the surface's format.
  void ConvertRow(const uint8_t* source, int x0, int x1, uint8_t* out, const SDL_Surface* surface) {
    const uint16_t* columns = columns_.data();
    switch (surface->format->BytesPerPixel) {
      case 4: {
        auto* pixel = reinterpret_cast<uint32_t*>(out);
        for (int x = x0; x < x1; ++x) *pixel++ = table_[source[columns[x]]];
        return;
      }
      case 2: {
        auto* pixel = reinterpret_cast<uint16_t*>(out);
        for (int x = x0; x < x1; ++x) *pixel++ = static_cast<uint16_t>(table_[source[columns[x]]]);
        return;
      }
      default: {
        // Unusual depths: through a row of ARGB, converted by SDL.
        uint32_t* row = row_buffer_.data();
        for (int x = x0; x < x1; ++x) row[x - x0] = table_[source[columns[x]]];
        SDL_ConvertPixels(x1 - x0, 1, SDL_PIXELFORMAT_ARGB8888, row, (x1 - x0) * 4,
                          surface->format->format, out, surface->pitch);
        return;
      }
    }
  }

  SDL_Window* window_;
  std::unique_ptr<WaylandCanvas> canvas_;
  CrtLook look_;
  CrtScaler crt_;
  std::vector<uint32_t> crt_buffer_;  // the look's picture, for surfaces of other formats
  SDL_Surface* surface_ = nullptr;
  bool invalid_ = true;
  bool whole_ = true;
  int width_ = 0, height_ = 0;
  int source_width_ = 0, source_height_ = 0;
  Area area_{};
  std::vector<uint16_t> columns_;  // the source column of each column of the 4:3 area
  std::vector<uint32_t> row_buffer_;
  uint32_t table_[256] = {};         // the colours in the surface's pixel format
  uint32_t table_source_[256] = {};  // the colours table_ was made from, and in which format
  uint32_t table_format_ = SDL_PIXELFORMAT_UNKNOWN;
  SDL_Rect pending_{};  // what Show sends to the display
};

}  // namespace

std::unique_ptr<Presenter> MakeSoftwarePresenter(SDL_Window* window,
                                                 std::unique_ptr<WaylandCanvas> canvas,
                                                 CrtLook look) {
  return std::make_unique<SoftwarePresenter>(window, std::move(canvas), look);
}

}  // namespace endscreen::sdl
