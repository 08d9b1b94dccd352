// The accelerated path: the picture as a texture that SDL's renderer draws on the GPU.
#include <memory>
#include <vector>

#include "hosts/sdl/PresenterParts.h"

namespace endscreen::sdl {

namespace {

// ---- Accelerated: a texture drawn by the GPU ------------------------------------------------

// A back buffer holds what was drawn into it before the last presents; with up to three buffers
// in the swap chain, the borders are painted three times after a change and then left alone.
constexpr int kSwapChainDepth = 3;

class AcceleratedPresenter final : public Presenter {
 public:
  AcceleratedPresenter(SDL_Window* window, SDL_Renderer* renderer, CrtLook look)
      : window_(window), renderer_(renderer), look_(look) {}
  ~AcceleratedPresenter() override {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (soft_texture_ != nullptr) SDL_DestroyTexture(soft_texture_);
    if (gap_texture_ != nullptr) SDL_DestroyTexture(gap_texture_);
    SDL_DestroyRenderer(renderer_);
  }

  void DrawableSize(int& width, int& height) override {
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) width = height = 0;
  }

  void Invalidate() override { borders_to_paint_ = kSwapChainDepth; }

  void Draw(const IndexedPicture& picture, PictureArea changed) override {
    black_ = false;
    if (look_.Soft) {
      DrawSoft(picture, changed);
      return;
    }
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
  // The soft blend, which SDL's renderer has no way to do on the GPU: the unit's picture at the
  // output size, uploaded (the changed area of it) as a texture drawn one to one.
  void DrawSoft(const IndexedPicture& picture, PictureArea changed) {
    int width = 0, height = 0;
    DrawableSize(width, height);
    const Area area = FitFourByThree(width, height);
    if (area.Width <= 0 || area.Height <= 0) return;
    if (soft_texture_ == nullptr || area.Width != soft_width_ || area.Height != soft_height_ ||
        picture.Width != soft_source_width_ || picture.Height != soft_source_height_) {
      if (soft_texture_ != nullptr) SDL_DestroyTexture(soft_texture_);
      soft_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, area.Width, area.Height);
      if (soft_texture_ == nullptr) return;
      SDL_SetTextureScaleMode(soft_texture_, SDL_ScaleModeNearest);
      soft_width_ = area.Width;
      soft_height_ = area.Height;
      soft_source_width_ = picture.Width;
      soft_source_height_ = picture.Height;
      crt_.Configure(look_, picture.Width, picture.Height, area.Width, area.Height);
      crt_buffer_.resize(static_cast<size_t>(area.Width) * area.Height);
      changed = {0, 0, picture.Width, picture.Height};
      borders_to_paint_ = kSwapChainDepth;
    }
    changed = Clip(changed, picture.Width, picture.Height);
    if (changed.Empty()) return;
    crt_.SetColours(picture.Colours);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    crt_.OutputArea(changed.X, changed.Y, changed.Width, changed.Height, x0, y0, x1, y1);
    if (x0 >= x1 || y0 >= y1) return;
    crt_.Draw(picture.Pixels, x0, y0, x1, y1, crt_buffer_.data(), area.Width);
    const SDL_Rect rect{x0, y0, x1 - x0, y1 - y0};
    SDL_UpdateTexture(soft_texture_, &rect,
                      crt_buffer_.data() + static_cast<ptrdiff_t>(y0) * area.Width + x0,
                      area.Width * 4);
  }

  // The picture with the scanlines into area: each source row drawn into the output rows the
  // unit gives it (one draw over the whole area would leave a row that falls exactly between two
  // source rows to the GPU's rounding), then the gaps over them in the gap's level in a
  // multiplying blend, each channel c becoming c * 102 / 255 rounded, as the unit darkens it.
  // The rows are one draw of many rectangles (as triangles), not a draw per rectangle; the gaps
  // one copy of a texture of a texel a row, which costs a software rasteriser far less than the
  // same rows as rectangles.
  void DrawScanlines(const Area& area) {
    if (area.Width != gaps_width_ || area.Height != gaps_height_ ||
        texture_width_ != gaps_source_width_ || texture_height_ != gaps_source_height_ ||
        area.X != gaps_x_ || area.Y != gaps_y_) {
      gaps_width_ = area.Width;
      gaps_height_ = area.Height;
      gaps_x_ = area.X;
      gaps_y_ = area.Y;
      gaps_source_width_ = texture_width_;
      gaps_source_height_ = texture_height_;
      crt_.Configure(look_, texture_width_, texture_height_, area.Width, area.Height);
      rows_.Clear();
      const SDL_Color opaque_white{255, 255, 255, 255};
      constexpr uint32_t white = 0xFFFFFFFFu;
      constexpr uint32_t gap = 0xFF000000u | kCrtGapLevel * 0x010101u;
      const auto left = static_cast<float>(area.X), right = static_cast<float>(area.X + area.Width);
      for (int y = 0; y < area.Height;) {
        // A source row's run of output rows: its texels, top to bottom, stretched over them.
        const int row = crt_.SourceRow(y);
        int end = y + 1;
        while (end < area.Height && crt_.SourceRow(end) == row) ++end;
        rows_.Add(left, static_cast<float>(area.Y + y), right, static_cast<float>(area.Y + end),
                  opaque_white, static_cast<float>(row) / static_cast<float>(texture_height_),
                  static_cast<float>(row + 1) / static_cast<float>(texture_height_));
        y = end;
      }
      // The gaps as a texture one texel wide and a texel a row high, stretched across: white
      // where a row is lit, the gap's level where it is a gap.
      if (gap_texture_ != nullptr) SDL_DestroyTexture(gap_texture_);
      gap_texture_ = nullptr;
      if (crt_.GapsShown()) {
        gap_rows_.resize(static_cast<size_t>(area.Height));
        for (int y = 0; y < area.Height; ++y) {
          gap_rows_[y] = crt_.GapRow(y) ? gap : white;
        }
        gap_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STATIC, 1, area.Height);
        if (gap_texture_ != nullptr) {
          SDL_SetTextureScaleMode(gap_texture_, SDL_ScaleModeNearest);
          SDL_SetTextureBlendMode(gap_texture_, SDL_BLENDMODE_MOD);
          SDL_UpdateTexture(gap_texture_, nullptr, gap_rows_.data(), sizeof(uint32_t));
        }
      }
    }
    if (!crt_.GapsShown()) {
      // Too few rows for gaps: the plain picture, drawn as without the look.
      const SDL_Rect target{area.X, area.Y, area.Width, area.Height};
      SDL_RenderCopy(renderer_, texture_, nullptr, &target);
      return;
    }
    rows_.Draw(renderer_, texture_);
    const SDL_Rect target{area.X, area.Y, area.Width, area.Height};
    if (gap_texture_ != nullptr) SDL_RenderCopy(renderer_, gap_texture_, nullptr, &target);
  }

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
    if (look_.Soft && !black_ && soft_texture_ != nullptr) {
      SDL_RenderCopy(renderer_, soft_texture_, nullptr, &target);
    } else if (black_ || texture_ == nullptr) {
      SDL_RenderFillRect(renderer_, &target);
    } else {
      if (look_.Scanlines) {
        DrawScanlines(area);
      } else {
        SDL_RenderCopy(renderer_, texture_, nullptr, &target);
      }
    }
  }

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  CrtLook look_;
  CrtScaler crt_;  // the soft picture, or the layout of the gaps
  std::vector<uint32_t> crt_buffer_;
  SDL_Texture* soft_texture_ = nullptr;
  int soft_width_ = 0, soft_height_ = 0, soft_source_width_ = 0, soft_source_height_ = 0;
  // Rectangles as triangles for one SDL_RenderGeometry: a texture's rows, or plain colour.
  struct Rectangles {
    std::vector<SDL_Vertex> Vertices;
    std::vector<int> Indices;
    void Clear() {
      Vertices.clear();
      Indices.clear();
    }
    void Add(float x0, float y0, float x1, float y1, SDL_Color colour, float v0, float v1) {
      const int first = static_cast<int>(Vertices.size());
      Vertices.push_back({{x0, y0}, colour, {0, v0}});
      Vertices.push_back({{x1, y0}, colour, {1, v0}});
      Vertices.push_back({{x1, y1}, colour, {1, v1}});
      Vertices.push_back({{x0, y1}, colour, {0, v1}});
      for (int k : {0, 1, 2, 0, 2, 3}) Indices.push_back(first + k);
    }
    void Draw(SDL_Renderer* renderer, SDL_Texture* texture) const {
      if (Indices.empty()) return;
      SDL_RenderGeometry(renderer, texture, Vertices.data(), static_cast<int>(Vertices.size()),
                         Indices.data(), static_cast<int>(Indices.size()));
    }
  };
  Rectangles rows_;                     // the texture's rows where the scanlines put them
  SDL_Texture* gap_texture_ = nullptr;  // the gaps between the scanlines, a texel a row
  std::vector<uint32_t> gap_rows_;
  int gaps_width_ = 0, gaps_height_ = 0, gaps_x_ = 0, gaps_y_ = 0;
  int gaps_source_width_ = 0, gaps_source_height_ = 0;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0, texture_height_ = 0;
  int width_ = 0, height_ = 0;
  int borders_to_paint_ = kSwapChainDepth;
  bool whole_ = true;
  bool black_ = true;
  bool composed_ = false;
};

}  // namespace

std::unique_ptr<Presenter> MakeAcceleratedPresenter(SDL_Window* window, SDL_Renderer* renderer,
                                                    CrtLook look) {
  return std::make_unique<AcceleratedPresenter>(window, renderer, look);
}

}  // namespace endscreen::sdl
