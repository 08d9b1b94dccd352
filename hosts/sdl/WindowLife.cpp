// The window's life: opened at the first mode set that needs it, drawn in, closed when the
// credits go to the terminal or the run ends.
#include <cstdio>

#include "hosts/sdl/TypedAhead.h"
#include "hosts/sdl/WindowHost.h"
#include "hosts/sdl/WindowIcon.h"
#include "hosts/sdl/WindowLoss.h"

namespace endscreen::sdl {

// How long the window manager may take to show a new window before the run gives up.
constexpr unsigned kOpeningSeconds = 30;

void WindowHost::OpenWindow() {
  if (window_ != nullptr) return;
  signals_.WatchOpening(kOpeningSeconds);
  if (!path_chosen_) {
    if (!ForcedPath(path_)) path_ = ChoosePath();
    if (!crt_look_given_) crt_look_ = CrtLookAsked();
    path_chosen_ = true;
  }
  SDL_Rect usable{0, 0, 1024, 768};
  SDL_GetDisplayUsableBounds(0, &usable);
  const int scale = InitialWindowScale(usable.w, usable.h);
  // SDL's renderers draw through OpenGL: a window made without it would be destroyed and made
  // again by the renderer, a second window coming up in place of the first.
  const uint32_t drawn_by = path_ == PresentationPath::Accelerated ? SDL_WINDOW_OPENGL : 0;
  const uint32_t size = fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
  window_ = SDL_CreateWindow("endscreen", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             320 * scale, 240 * scale,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | drawn_by | size);
  if (window_ == nullptr) {
    std::fprintf(stderr, "endscreen: cannot open a window: %s\n", SDL_GetError());
    EndProcess(1);
  }
  SDL_SetWindowMinimumSize(window_, 320, 240);
  if (fullscreen_) SDL_ShowCursor(SDL_DISABLE);
  SetIconFromArtwork(window_);
  WatchForWindowLoss(window_);
  presenter_ = MakePresenter(path_, window_, crt_look_);
  if (presenter_ == nullptr) {
    // The other way, before giving up.
    path_ = path_ == PresentationPath::Software ? PresentationPath::Accelerated
                                                : PresentationPath::Software;
    presenter_ = MakePresenter(path_, window_, crt_look_);
  }
  if (presenter_ == nullptr) {
    std::fprintf(stderr, "endscreen: cannot draw in the window: %s\n", SDL_GetError());
    EndProcess(1);
  }
  signals_.OpeningWatched();
  const uint32_t flags = SDL_GetWindowFlags(window_);
  visible_ = (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
  SDL_StartTextInput();
  // The terminal's settings are changed for a moment from here, and keys taken from it: an
  // interrupt now waits for the event pump, which puts everything back.
  signals_.EndingAtOnceOver();
  if (!typed_ahead_taken_) TakeKeysTypedAhead();
}

void WindowHost::TakeKeysTypedAhead() {
  // Once: from now on the keys go to the window, and a later opening finds the terminal's queue
  // as the user left it.
  typed_ahead_taken_ = true;
  for (const DecodedKey& key : KeysTyped(TakeTypedAhead())) {
    if (key.Break) {
      PressBreak();
    } else {
      keys_.Type(key.Word);  // beyond 15: dropped, as the PC drops them
    }
  }
}

void WindowHost::CloseWindow() {
  presenter_.reset();
  WatchForWindowLoss(nullptr);
  if (window_ != nullptr) {
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
  }
  window_ = nullptr;
  SDL_ShowCursor(SDL_ENABLE);
}

void WindowHost::Redraw() {
  if (presenter_ == nullptr || !visible_) return;
  presenter_->Invalidate();
  if (screen_ == Screen::WindowText) {
    ShowTextChanges(true);
    return;
  }
  DrawFrame();
  Present();
}

void WindowHost::DrawFrame() {
  if (!shown_) {
    presenter_->DrawBlack();
    return;
  }
  presenter_->Draw({frame_.Pixels, kFrameColumns, kFrameRows, colours_},
                   {0, 0, kFrameColumns, kFrameRows});
}

void WindowHost::ShowTextChanges(bool whole) {
  const PictureArea changed = text_screen_.Update(cells_, cursor_, MonotonicNanoseconds(), whole);
  if (presenter_ == nullptr || !visible_ || changed.Empty()) return;
  presenter_->Draw(text_screen_.Picture(), changed);
  Present();
}

void WindowHost::Present() {
  if (observer_ == nullptr) {
    presenter_->Show();
    return;
  }
  PresentObserver::Present present;
  present.FramesWritten = frames_written_;
  present.PictureVisible =
      screen_ == Screen::WindowText || (screen_ == Screen::WindowGraphics && shown_);
  present.TextScreen = screen_ == Screen::WindowText;
  presenter_->DrawableSize(present.Width, present.Height);
  present.Picture = FitFourByThree(present.Width, present.Height);
  present.Path = path_;
  if (observer_->WantsPixels(present)) {
    int width = 0, height = 0;
    if (presenter_->ReadPixels(observed_pixels_, width, height) && width == present.Width &&
        height == present.Height) {
      observer_->Pixels(present, observed_pixels_.data(), width * 3);
    }
  }
  presenter_->Show();
  present.SteadyNanoseconds = MonotonicNanoseconds();
  observer_->Presented(present);
}

void WindowHost::ToggleFullscreen() {
  if (window_ == nullptr) return;
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
  Redraw();
}

}  // namespace endscreen::sdl
