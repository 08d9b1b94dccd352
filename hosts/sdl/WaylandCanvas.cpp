/*
 * Shows a software-drawn picture on a Wayland window through shared-memory buffers. The caller
 * draws into the surface that Surface returns, then Send copies the changed part into a buffer the
 * compositor does not hold, attaches it and commits. Changes are tracked twice: for each buffer,
 * what its copy still lacks, and for the canvas, what has changed since the last commit. Buffer
 * releases arrive on a private event queue, which Send reads without waiting. Without
 * ENDSCREEN_SDL_WAYLAND, Make returns null.
 */
#include "hosts/sdl/WaylandCanvas.h"

#ifdef ENDSCREEN_SDL_WAYLAND
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <vector>
#endif

namespace endscreen::sdl {

#ifdef ENDSCREEN_SDL_WAYLAND

namespace {

// An empty rectangle adds nothing, so a cleared {} does not stretch the result to the origin. {10,
// 10, 5, 5} with {20, 12, 10, 2} gives {10, 10, 20, 5}.
SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  if (a.w <= 0 || a.h <= 0) return b;
  if (b.w <= 0 || b.h <= 0) return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

// A compositor holds at most the buffer it shows and the one it is about to; a third is drawn
// meanwhile.
constexpr size_t kMostBuffers = 3;

class ShmCanvas final : public WaylandCanvas {
 public:
  ShmCanvas(SDL_Window* window, wl_display* display, wl_surface* surface)
      : window_(window), display_(display), surface_(surface) {}

  ~ShmCanvas() override {
    // The queue goes after the buffers, wl_shm and registry attached to it. The display and the
    // window's surface came from SDL and are left alone.
    DropBuffers();
    if (shm_ != nullptr) wl_shm_destroy(shm_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (queue_ != nullptr) wl_event_queue_destroy(queue_);
    if (picture_ != nullptr) SDL_FreeSurface(picture_);
  }

  // The compositor's wl_shm, bound on a queue of the host's own, so that SDL's dispatching never
  // runs the host's listeners and the host's never runs SDL's.
  bool Start() {
    queue_ = wl_display_create_queue(display_);
    if (queue_ == nullptr) return false;
    // The registry inherits the wrapper's queue as it is created, so none of its events can land
    // on the default queue first.
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
    if (wrapper == nullptr) return false;
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue_);
    registry_ = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    if (registry_ == nullptr) return false;
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    // NoteGlobal runs inside this round trip, so shm_ is set by its end if the compositor
    // announced wl_shm.
    if (wl_display_roundtrip_queue(display_, queue_) < 0) return false;
    return shm_ != nullptr;
  }

  SDL_Surface* Surface() override {
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window_, &width, &height);
    if (width <= 0 || height <= 0) return nullptr;
    if (picture_ == nullptr || picture_->w != width || picture_->h != height) {
      // The buffers have the old picture's size, so they go with it; a pointer from an earlier
      // call is invalid after a resize.
      DropBuffers();
      if (picture_ != nullptr) SDL_FreeSurface(picture_);
      picture_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888);
    }
    return picture_;
  }

  void Send(const SDL_Rect& changed) override {
    if (picture_ == nullptr) return;
    unsent_ = Union(unsent_, changed);
    // Each buffer misses this change until its own turn: a frame sent through one buffer stays in
    // the others' Stale and is copied along with later ones. Noting it before a buffer is sought
    // means a skipped frame's changes go out with the next Send.
    for (auto& buffer : buffers_) buffer->Stale = Union(buffer->Stale, changed);
    Buffer* buffer = FreeBuffer();
    if (buffer == nullptr) return;  // all held by the compositor: the next picture goes instead
    const SDL_Rect& stale = buffer->Stale;
    for (int y = stale.y; y < stale.y + stale.h; ++y) {
      std::memcpy(static_cast<uint8_t*>(buffer->Pixels) + static_cast<size_t>(y) * buffer->Pitch +
                      static_cast<size_t>(stale.x) * 4,
                  static_cast<const uint8_t*>(picture_->pixels) +
                      static_cast<size_t>(y) * picture_->pitch + static_cast<size_t>(stale.x) * 4,
                  static_cast<size_t>(stale.w) * 4);
    }
    buffer->Stale = {};
    buffer->Busy = true;
    wl_surface_attach(surface_, buffer->Handle, 0, 0);
    // The older request counts in surface coordinates, which can differ from buffer pixels on a
    // scaled output, so it marks everything instead.
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >=
        WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
      wl_surface_damage_buffer(surface_, unsent_.x, unsent_.y, unsent_.w, unsent_.h);
    } else {
      wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
    }
    wl_surface_commit(surface_);
    wl_display_flush(display_);
    unsent_ = {};
  }

 private:
  struct Buffer {
    wl_buffer* Handle = nullptr;
    void* Pixels = nullptr;
    size_t Bytes = 0;
    int Pitch = 0;
    // Set when the buffer is attached, cleared by NoteRelease; its pixels are not written in
    // between.
    bool Busy = false;
    SDL_Rect Stale{};  // what of the picture this buffer does not hold yet
  };

  static void NoteGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t) {
    auto* canvas = static_cast<ShmCanvas*>(data);
    if (canvas->shm_ == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0) {
      canvas->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    }
  }
  static void NoteGlobalRemoved(void*, wl_registry*, uint32_t) {}
  static constexpr wl_registry_listener kRegistryListener = {NoteGlobal, NoteGlobalRemoved};

  static void NoteRelease(void* data, wl_buffer*) { static_cast<Buffer*>(data)->Busy = false; }
  static constexpr wl_buffer_listener kBufferListener = {NoteRelease};

  // The releases that have come, read without waiting.
  void TakeReleases() {
    // Preparing fails while the queue still holds undispatched events, so those are run first.
    // Once it succeeds, the read must be either carried out or cancelled, or other readers of the
    // display could wait forever.
    while (wl_display_prepare_read_queue(display_, queue_) != 0) {
      if (wl_display_dispatch_queue_pending(display_, queue_) < 0) return;
    }
    wl_display_flush(display_);
    pollfd ready{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&ready, 1, 0) > 0) {
      wl_display_read_events(display_);
    } else {
      wl_display_cancel_read(display_);
    }
    // Reading only queues the events; NoteRelease runs here.
    wl_display_dispatch_queue_pending(display_, queue_);
  }

  Buffer* FreeBuffer() {
    TakeReleases();
    for (auto& buffer : buffers_) {
      if (!buffer->Busy) return buffer.get();
    }
    if (buffers_.size() >= kMostBuffers) return nullptr;
    auto buffer = std::make_unique<Buffer>();
    // Four bytes a pixel, with no padding: 640 x 400 gives a pitch of 2560 and 1,024,000 bytes.
    buffer->Pitch = picture_->w * 4;
    buffer->Bytes = static_cast<size_t>(buffer->Pitch) * picture_->h;
    const int fd = memfd_create("endscreen-window", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    if (ftruncate(fd, static_cast<off_t>(buffer->Bytes)) != 0) {
      close(fd);
      return nullptr;
    }
    buffer->Pixels = mmap(nullptr, buffer->Bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (buffer->Pixels == MAP_FAILED) {
      close(fd);
      return nullptr;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(buffer->Bytes));
    buffer->Handle = wl_shm_pool_create_buffer(pool, 0, picture_->w, picture_->h, buffer->Pitch,
                                               WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, and the mapping outlasts the descriptor, so both
    // can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    if (buffer->Handle == nullptr) {
      munmap(buffer->Pixels, buffer->Bytes);
      return nullptr;
    }
    // The listener keeps this address; it stays valid as buffers_ grows because the vector holds
    // pointers, not the buffers themselves.
    wl_buffer_add_listener(buffer->Handle, &kBufferListener, buffer.get());
    // A new buffer holds nothing of the picture, so its first Send copies all of it.
    buffer->Stale = {0, 0, picture_->w, picture_->h};
    buffers_.push_back(std::move(buffer));
    return buffers_.back().get();
  }

  void DropBuffers() {
    for (auto& buffer : buffers_) {
      wl_buffer_destroy(buffer->Handle);
      munmap(buffer->Pixels, buffer->Bytes);
    }
    buffers_.clear();
  }

  SDL_Window* window_;
  wl_display* display_;
  wl_surface* surface_;
  wl_event_queue* queue_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_shm* shm_ = nullptr;
  SDL_Surface* picture_ = nullptr;
  std::vector<std::unique_ptr<Buffer>> buffers_;
  SDL_Rect unsent_{};  // changed since the last commit
};

}  // namespace

std::unique_ptr<WaylandCanvas> WaylandCanvas::Make(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND ||
      info.info.wl.display == nullptr || info.info.wl.surface == nullptr) {
    return nullptr;
  }
  auto canvas = std::make_unique<ShmCanvas>(window, info.info.wl.display, info.info.wl.surface);
  // On failure the destructor releases whatever Start had made by then.
  if (!canvas->Start()) return nullptr;
  return canvas;
}

#else

std::unique_ptr<WaylandCanvas> WaylandCanvas::Make(SDL_Window*) { return nullptr; }

#endif

}  // namespace endscreen::sdl
