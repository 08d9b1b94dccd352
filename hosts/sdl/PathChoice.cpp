// Which of the two ways of presenting a machine gets: asked of ENDSCREEN_PRESENTATION, else of
// SDL's render drivers and of OpenGL's rasteriser.
#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hosts/sdl/Presenter.h"

namespace endscreen::sdl {

namespace {

constexpr const char* kPathVariable = "ENDSCREEN_PRESENTATION";

// Matches a lower-cased substring, so extra text around the rasteriser's name does not matter. A
// null name becomes an empty string and matches nothing.
bool NamesSoftwareRasteriser(const char* renderer) {
  std::string name(renderer != nullptr ? renderer : "");
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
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

// Writes `path` only when it returns true, so the caller's value survives an unset, empty or
// unknown setting. The comparison is exact: "Software" with a capital is reported and ignored.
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

// Software is the answer at each step that fails; accelerated needs an accelerated driver, a
// window, a context and a renderer string that names no known software rasteriser.
PresentationPath ChoosePath() {
  bool any_accelerated = false;
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info{};
    // A driver whose query fails is passed over and does not count as accelerated.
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
      // The call needs a current context, which SDL_GL_CreateContext has just made current on this
      // thread.
      const auto* renderer = reinterpret_cast<const char*>(get_string(kGlRenderer));
      if (renderer != nullptr && !NamesSoftwareRasteriser(renderer)) {
        path = PresentationPath::Accelerated;
      }
    }
    // The context goes before the window it was created for, and both are released whatever the
    // answer was.
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(window);
  return path;
}

}  // namespace endscreen::sdl
