#include "hosts/sdl/Presenter.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hosts/sdl/PresenterParts.h"

namespace endscreen::sdl {

namespace {

constexpr const char* kPathVariable = "ENDSCREEN_PRESENTATION";
constexpr const char* kCrtVariable = "ENDSCREEN_CRT";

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

CrtLook CrtLookAsked() {
  const char* value = std::getenv(kCrtVariable);
  if (value == nullptr || *value == '\0' || std::strcmp(value, "0") == 0) return {};
  if (std::strcmp(value, "1") == 0) return {true, false};
  if (std::strcmp(value, "soft") == 0) return {true, true};
  std::fprintf(stderr, "endscreen: %s=%s is none of 0, 1 and soft; ignored\n", kCrtVariable, value);
  return {};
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

std::unique_ptr<Presenter> MakePresenter(PresentationPath path, SDL_Window* window, CrtLook look) {
  if (path == PresentationPath::Software) {
    // On Wayland, buffers of the host's own: SDL's window surface there is a renderer's texture.
    if (auto canvas = WaylandCanvas::Make(window)) {
      return MakeSoftwarePresenter(window, std::move(canvas), look);
    }
    // The window's surface is the X server's shared memory, not a texture of a renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(window) == nullptr) return nullptr;
    return MakeSoftwarePresenter(window, nullptr, look);
  }
  // Presenting never waits for the monitor: the 70 Hz clock paces the frames, and a compositor
  // that holds a vsynced present back would make the picture stutter.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer == nullptr) return nullptr;
  return MakeAcceleratedPresenter(window, renderer, look);
}

}  // namespace endscreen::sdl
