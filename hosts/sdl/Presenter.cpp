#include "hosts/sdl/Presenter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hosts/sdl/WaylandCanvas.h"

namespace endscreen::sdl {

namespace {

constexpr const char* kPathVariable = "ENDSCREEN_PRESENTATION";

PictureArea Clip(PictureArea area, int width, int height) {
  const int x0 = std::clamp(area.X, 0, width), y0 = std::clamp(area.Y, 0, height);
  const int x1 = std::clamp(area.X + area.Width, 0, width);
  const int y1 = std::clamp(area.Y + area.Height, 0, height);
  return {x0, y0, x1 - x0, y1 - y0};
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  if (a.w <= 0 || a.h <= 0) return b;
  if (b.w <= 0 || b.h <= 0) return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

// ---- Software: scaling into the window's surface -------------------------------------------

class SoftwarePresenter final : public Presenter {
 public:
  // Into the window's own surface, or on Wayland into the canvas of the host's own buffers.
  SoftwarePresenter(SDL_Window* window, std::unique_ptr<WaylandCanvas> canvas)
      : window_(window), canvas_(std::move(canvas)) {}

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
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
      pending_ = {0, 0, width_, height_};
      invalid_ = false;
    }
    return surface;
  }

  void Finish(SDL_Surface* surface) {
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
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

// ---- Accelerated: a texture drawn by the GPU ------------------------------------------------

// A back buffer holds what was drawn into it before the last presents; with up to three buffers
// in the swap chain, the borders are painted three times after a change and then left alone.
constexpr int kSwapChainDepth = 3;

class AcceleratedPresenter final : public Presenter {
 public:
  AcceleratedPresenter(SDL_Window* window, SDL_Renderer* renderer)
      : window_(window), renderer_(renderer) {}
  ~AcceleratedPresenter() override {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
  }

  void DrawableSize(int& width, int& height) override {
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) width = height = 0;
  }

  void Invalidate() override { borders_to_paint_ = kSwapChainDepth; }

  void Draw(const IndexedPicture& picture, PictureArea changed) override {
    black_ = false;
    if (!EnsureTexture(picture.Width, picture.Height)) return;
    changed = whole_ ? PictureArea{0, 0, picture.Width, picture.Height}
                     : Clip(changed, picture.Width, picture.Height);
    whole_ = false;
    if (changed.Empty()) return;
    const SDL_Rect rect{changed.X, changed.Y, changed.Width, changed.Height};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, &rect, &pixels, &pitch) != 0) return;
    for (int y = 0; y < changed.Height; ++y) {
      auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) +
                                              static_cast<ptrdiff_t>(y) * pitch);
      const uint8_t* in =
          picture.Pixels + static_cast<ptrdiff_t>(changed.Y + y) * picture.Width + changed.X;
      for (int x = 0; x < changed.Width; ++x) out[x] = 0xFF000000u | picture.Colours[in[x]];
    }
    SDL_UnlockTexture(texture_);
  }

  void DrawBlack() override { black_ = true; }

  void Show() override {
    if (!composed_) Compose();
    composed_ = false;
    SDL_RenderPresent(renderer_);
  }

  bool ReadPixels(std::vector<uint8_t>& rgb, int& width, int& height) override {
    Compose();
    composed_ = true;
    DrawableSize(width, height);
    rgb.resize(static_cast<size_t>(width) * height * 3);
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), width * 3) ==
           0;
  }

 private:
  bool EnsureTexture(int width, int height) {
    if (texture_ != nullptr && width == texture_width_ && height == texture_height_) return true;
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    if (texture_ == nullptr) return false;
    // Nearest-neighbour: every window pixel is one of the picture's, each picture pixel
    // floor(scale) or ceil(scale) wide, as in the software path.
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    texture_width_ = width;
    texture_height_ = height;
    whole_ = true;
    borders_to_paint_ = kSwapChainDepth;
    return true;
  }

  void Compose() {
    int width = 0, height = 0;
    DrawableSize(width, height);
    if (width != width_ || height != height_) {
      width_ = width;
      height_ = height;
      borders_to_paint_ = kSwapChainDepth;
    }
    const Area area = FitFourByThree(width, height);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    if (borders_to_paint_ > 0) {
      SDL_RenderClear(renderer_);
      --borders_to_paint_;
    }
    const SDL_Rect target{area.X, area.Y, area.Width, area.Height};
    if (black_ || texture_ == nullptr) {
      SDL_RenderFillRect(renderer_, &target);
    } else {
      SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    }
  }

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0, texture_height_ = 0;
  int width_ = 0, height_ = 0;
  int borders_to_paint_ = kSwapChainDepth;
  bool whole_ = true;
  bool black_ = true;
  bool composed_ = false;
};

bool NamesSoftwareRasteriser(const char* renderer) {
  std::string name(renderer != nullptr ? renderer : "");
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* software : {"llvmpipe", "softpipe", "swrast"}) {
    if (name.find(software) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

const char* NameOf(PresentationPath path) {
  return path == PresentationPath::Software ? "software" : "accelerated";
}

bool ForcedPath(PresentationPath& path) {
  const char* value = std::getenv(kPathVariable);
  if (value == nullptr || *value == '\0') return false;
  if (std::strcmp(value, "software") == 0) {
    path = PresentationPath::Software;
    return true;
  }
  if (std::strcmp(value, "accelerated") == 0) {
    path = PresentationPath::Accelerated;
    return true;
  }
  std::fprintf(stderr, "endscreen: %s=%s is neither software nor accelerated; ignored\n",
               kPathVariable, value);
  return false;
}

PresentationPath ChoosePath() {
  bool any_accelerated = false;
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info{};
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && (info.flags & SDL_RENDERER_ACCELERATED) != 0) {
      any_accelerated = true;
    }
  }
  if (!any_accelerated) return PresentationPath::Software;

  // The renderer SDL would pick draws through OpenGL: ask it who rasterises.
  SDL_Window* window =
      SDL_CreateWindow("endscreen", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
  if (window == nullptr) return PresentationPath::Software;
  PresentationPath path = PresentationPath::Software;
  if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
    // glGetString(GL_RENDERER), looked up through SDL as the renderer would.
    constexpr unsigned kGlRenderer = 0x1F01;
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get_string != nullptr) {
      const auto* renderer = reinterpret_cast<const char*>(get_string(kGlRenderer));
      if (renderer != nullptr && !NamesSoftwareRasteriser(renderer)) {
        path = PresentationPath::Accelerated;
      }
    }
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(window);
  return path;
}

std::unique_ptr<Presenter> MakePresenter(PresentationPath path, SDL_Window* window) {
  if (path == PresentationPath::Software) {
    // On Wayland, buffers of the host's own: SDL's window surface there is a renderer's texture.
    if (auto canvas = WaylandCanvas::Make(window)) {
      return std::make_unique<SoftwarePresenter>(window, std::move(canvas));
    }
    // The window's surface is the X server's shared memory, not a texture of a renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(window) == nullptr) return nullptr;
    return std::make_unique<SoftwarePresenter>(window, nullptr);
  }
  // Presenting never waits for the monitor: the 70 Hz clock paces the frames, and a compositor
  // that holds a vsynced present back would make the picture stutter.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer == nullptr) return nullptr;
  return std::make_unique<AcceleratedPresenter>(window, renderer);
}

}  // namespace endscreen::sdl
