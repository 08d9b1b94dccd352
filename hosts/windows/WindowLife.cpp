// The window's life: opened at the first mode set that needs it, borderless fullscreen and back,
// closed when the credits go to the console or the run ends.
#include <algorithm>

#include "hosts/windows/WindowsHost.h"

namespace endscreen::windows {

namespace {

constexpr wchar_t kWindowClass[] = L"endscreen";
constexpr int kIconResource = 1;

// The first window: the largest whole multiple of 320x240 that takes no more than nine tenths of
// the work area either way, and at least 320x240.
int InitialScale(int usable_width, int usable_height) {
  const int across = usable_width * 9 / 10 / 320;
  const int down = usable_height * 9 / 10 / 240;
  return std::max(1, std::min(across, down));
}

}  // namespace

void WindowsHost::OpenWindow() {
  if (window_ != nullptr) return;
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = WindowProcedure;
  window_class.hInstance = instance_;
  window_class.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(kIconResource));
  window_class.hIconSm = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(kIconResource),
                                                       IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                       GetSystemMetrics(SM_CYSMICON), 0));
  window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  window_class.lpszClassName = kWindowClass;
  RegisterClassExW(&window_class);

  RECT work{0, 0, 1024, 768};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int scale = InitialScale(work.right - work.left, work.bottom - work.top);
  const DWORD style = WS_OVERLAPPEDWINDOW;
  RECT frame{0, 0, 320 * scale, 240 * scale};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  window_ = CreateWindowExW(0, kWindowClass, kWindowTitle, style,
                            work.left + std::max(0L, (work.right - work.left - width) / 2),
                            work.top + std::max(0L, (work.bottom - work.top - height) / 2), width,
                            height, nullptr, nullptr, instance_, this);
  if (window_ == nullptr) {
    MessageBoxW(nullptr, L"endscreen cannot open a window.", kWindowTitle, MB_ICONERROR);
    EndProcess(1);
  }
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
  visible_ = IsIconic(window_) == 0;
  if (!typed_ahead_taken_) TakeKeysTypedAhead();
}

void WindowsHost::TakeKeysTypedAhead() {
  // Once: from now on the keys go to the window.
  typed_ahead_taken_ = true;
  for (const KeyPress& press : console_.TakeKeysTyped()) HandleKey(press, false);
}

void WindowsHost::CloseWindow() {
  if (window_ == nullptr) return;
  DestroyWindow(window_);
  window_ = nullptr;
  PumpMessages();
}

void WindowsHost::ToggleFullscreen() {
  if (window_ == nullptr) return;
  fullscreen_ = !fullscreen_;
  if (fullscreen_) {
    // Borderless over the whole monitor the window is on.
    placement_.length = sizeof placement_;
    GetWindowPlacement(window_, &placement_);
    style_ = GetWindowLongPtrW(window_, GWL_STYLE);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
    SetWindowLongPtrW(window_, GWL_STYLE, (style_ & ~WS_OVERLAPPEDWINDOW) | WS_POPUP);
    const RECT& all = monitor.rcMonitor;
    SetWindowPos(window_, HWND_TOP, all.left, all.top, all.right - all.left, all.bottom - all.top,
                 SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
  } else {
    SetWindowLongPtrW(window_, GWL_STYLE, style_);
    SetWindowPlacement(window_, &placement_);
    SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
  }
  Redraw();
}

}  // namespace endscreen::windows
