// Putting a picture of palette indices on the window, 4:3, with black borders, in one of two
// ways chosen once when the window opens:
//   software     the host scales into the window's own surface (shared memory on X11): each
//                row of the picture converted once through a colour table in the surface's pixel
//                format and copied for the rows that repeat, only the changed area sent to the
//                display. The way on machines where OpenGL is itself software (Mesa's llvmpipe,
//                softpipe, swrast), where a renderer would cost many times the picture's work.
//   accelerated  an SDL renderer on the GPU: the picture as a streaming texture, one draw into
//                the 4:3 area with nearest-neighbour sampling.
// ENDSCREEN_PRESENTATION=software|accelerated overrides the choice.
//
// Either way the picture may have the monitor look (hosts/common/CrtLook.h): the software path
// draws it with the shared unit while scaling; the accelerated one draws the scanlines' gaps on the
// GPU, as a multiplying blend over the picture, and for the soft blend, which SDL's renderer cannot
// do, uploads the unit's picture at the output size as its texture.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "hosts/common/CrtLook.h"
#include "hosts/sdl/Presentation.h"

namespace endscreen::sdl {

// A picture of Width x Height palette indices, and its colours as 0xRRGGBB (256 entries, or as
// many as the indices reach).
struct IndexedPicture {
  const uint8_t* Pixels = nullptr;
  int Width = 0, Height = 0;
  const uint32_t* Colours = nullptr;
};

// A rectangle of the picture, in its own pixels.
struct PictureArea {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool Empty() const { return Width <= 0 || Height <= 0; }
};

enum class PresentationPath { Software, Accelerated };

const char* NameOf(PresentationPath path);

// The path ENDSCREEN_PRESENTATION asks for, when it names one. Anything else in it is reported on
// standard error once and otherwise ignored.
bool ForcedPath(PresentationPath& path);

// The path for this machine: software when no render driver is accelerated or when OpenGL reports
// a software rasteriser; accelerated otherwise. Opens a hidden window for a moment to ask OpenGL.
PresentationPath ChoosePath();

class Presenter {
 public:
  virtual ~Presenter() = default;

  // The window's drawable, in pixels (not points, on HiDPI screens).
  virtual void DrawableSize(int& width, int& height) = 0;
  // The drawable changed size, or the window its mode: the next Draw repaints the whole window,
  // borders included.
  virtual void Invalidate() = 0;
  // Converts `changed` of the picture (all of it after Invalidate or a change of picture size)
  // into what the next Show puts on the display. Nothing is shown yet.
  virtual void Draw(const IndexedPicture& picture, PictureArea changed) = 0;
  // The picture's area black (the display blanked), borders as in Draw.
  virtual void DrawBlack() = 0;
  // Puts what was drawn since the last Show on the display.
  virtual void Show() = 0;
  // What the next Show will put on the display, as rows of red, green, blue (tests only).
  virtual bool ReadPixels(std::vector<uint8_t>& rgb, int& width, int& height) = 0;
};

// The monitor look ENDSCREEN_CRT asks for: 1 the scanlines, soft the scanlines and the soft blend;
// unset, empty or 0 none. Anything else is reported on standard error and ignored.
CrtLook CrtLookAsked();

// The presenter of `path` for `window`, or null (with SDL's error) when the window cannot have one.
std::unique_ptr<Presenter> MakePresenter(PresentationPath path, SDL_Window* window,
                                         CrtLook look = {});

}  // namespace endscreen::sdl
