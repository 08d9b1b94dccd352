#include "hosts/windows/WindowsHost.h"

#include <mmsystem.h>

#include <algorithm>
#include <cstring>

#include "driver/Program.h"
#include "hosts/common/VgaColours.h"

namespace endscreen::windows {

namespace {

constexpr wchar_t kWindowClass[] = L"endscreen";
constexpr wchar_t kWindowTitle[] = L"endscreen";
constexpr int kIconResource = 1;
// Windows 10 1803's flag for a timer that keeps to its due time without a raised timer resolution;
// older headers lack it, and older systems refuse it (then the plain timer serves).
constexpr DWORD kHighResolutionTimer = 0x00000002;

// What the console's handler (on a thread of its own) has seen, for the window's thread to act
// on: it sets a flag and the wake-up event, and nothing else.
volatile LONG g_console_interrupt = 0;
volatile LONG g_console_break = 0;
HANDLE g_wake = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_BREAK_EVENT:
      InterlockedExchange(&g_console_break, 1);
      SetEvent(g_wake);
      return TRUE;
    case CTRL_C_EVENT:
      InterlockedExchange(&g_console_interrupt, 1);
      SetEvent(g_wake);
      return TRUE;
    default:
      // The console closes, or the user logs off: the process ends when this returns, so it waits
      // for the window's thread to end the run with the interrupt's status first.
      InterlockedExchange(&g_console_interrupt, 1);
      SetEvent(g_wake);
      Sleep(5000);
      return TRUE;
  }
}

int64_t SteadyNow() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<int64_t>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const int64_t ticks = now.QuadPart;
  return ticks / frequency * kNanosecondsPerSecond +
         ticks % frequency * kNanosecondsPerSecond / frequency;
}

// How long the window stays with its last picture after a break in the display loop, so that
// the "^C" drawn there is read: about a second, cut short by a key or the close button.
constexpr int64_t kBreakShownNanoseconds = kNanosecondsPerSecond;

RGBQUAD Colour(uint8_t red6, uint8_t green6, uint8_t blue6) {
  RGBQUAD quad{};
  quad.rgbRed = kDacTo8Bit[red6 & 63];
  quad.rgbGreen = kDacTo8Bit[green6 & 63];
  quad.rgbBlue = kDacTo8Bit[blue6 & 63];
  return quad;
}

void LoadDefaultColours(RGBQUAD* colours) {
  const Palette palette = DefaultVgaPalette();
  for (int i = 0; i < kPaletteEntries; ++i) {
    colours[i] = Colour(palette.Bytes[i * 3], palette.Bytes[i * 3 + 1], palette.Bytes[i * 3 + 2]);
  }
}

// A top-down 8-bit DIB of this size with a full colour table.
void DescribePicture(BITMAPINFOHEADER& header, int width, int height) {
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = -height;
  header.biPlanes = 1;
  header.biBitCount = 8;
  header.biCompression = BI_RGB;
  header.biClrUsed = kPaletteEntries;
}

// The first window: the largest whole multiple of 320x240 that takes no more than nine tenths of
// the work area either way, and at least 320x240.
int InitialScale(int usable_width, int usable_height) {
  const int across = usable_width * 9 / 10 / 320;
  const int down = usable_height * 9 / 10 / 240;
  return std::max(1, std::min(across, down));
}

bool KeyDown(int virtual_key) { return (GetKeyState(virtual_key) & 0x8000) != 0; }
bool KeyToggled(int virtual_key) { return (GetKeyState(virtual_key) & 1) != 0; }

bool IsModifierOrLock(WPARAM key) {
  switch (key) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

}  // namespace

Area FitFourByThree(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  Area area;
  if (int64_t{width} * 3 >= int64_t{height} * 4) {
    area.Height = height;
    area.Width = std::min(width, static_cast<int>((int64_t{height} * 4 + 1) / 3));
  } else {
    area.Width = width;
    area.Height = std::min(height, static_cast<int>((int64_t{width} * 3 + 2) / 4));
  }
  area.X = (width - area.Width) / 2;
  area.Y = (height - area.Height) / 2;
  return area;
}

WindowsHost::WindowsHost(HINSTANCE instance, HostObserver* observer)
    : instance_(instance), observer_(observer) {
  DescribePicture(frame_info_.Header, kFrameColumns, kFrameRows);
  LoadDefaultColours(frame_info_.Colours);
  DescribePicture(text_info_.Header, kTextRasterWidth, kTextRasterHeight);
  const auto text_colours = TextModeColours();
  for (int i = 0; i < 16; ++i) {
    text_info_.Colours[i] = Colour(text_colours[i][0], text_colours[i][1], text_colours[i][2]);
  }
  // Sleeps and timers to the millisecond, for the 70 Hz ticks; a high-resolution timer where the
  // system has one.
  timeBeginPeriod(1);
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
  if (timer_ == nullptr) timer_ = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  g_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (console_.Attach()) SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

// ---- Display -------------------------------------------------------------------------------

void WindowsHost::SetVideoMode(VideoMode mode) {
  cursor_ = {};
  LoadDefaultColours(frame_info_.Colours);
  if (mode == VideoMode::Graphics320x200) {
    std::memset(frame_.Pixels, 0, kFrameBytes);
    OpenWindow();
    screen_ = Screen::WindowGraphics;
    Redraw();
    return;
  }
  for (TextCell& cell : cells_) cell = {};
  if (console_.Attached()) {
    // A program started from a console finds its text screen there; the window is needed no more.
    CloseWindow();
    screen_ = Screen::Console;
    console_.Clear();
    return;
  }
  OpenWindow();
  screen_ = Screen::WindowText;
  text_started_ = SteadyNow();
  UpdateTextRaster();
  Redraw();
}

void WindowsHost::SetDisplayShown(bool shown) {
  const bool was_shown = shown_;
  shown_ = shown;
  // What was written while blanked appears now, in the colours loaded meanwhile.
  if (screen_ == Screen::WindowGraphics && shown != was_shown) Redraw();
}

void WindowsHost::SetColours(uint16_t first, uint16_t count, const uint8_t* red_green_blue) {
  for (int i = 0; i < count && first + i < kPaletteEntries; ++i) {
    const uint8_t* entry = red_green_blue + i * 3;
    frame_info_.Colours[first + i] = Colour(entry[0], entry[1], entry[2]);
  }
}

void WindowsHost::DisplayFrameWritten() {
  ++frames_written_;
  PumpMessages();
  // The display is a 70 Hz VGA: each frame is shown at its tick whatever the monitor does, and
  // the ticks go on while nobody can see the window.
  WaitUntil(clock_.ShowAt(SteadyNow()));
  if (screen_ == Screen::WindowGraphics) Redraw();
}

void WindowsHost::TextWritten() {
  switch (screen_) {
    case Screen::Console:
      console_.Write(cells_, cursor_);
      break;
    case Screen::WindowText:
      UpdateTextRaster();
      Redraw();
      break;
    case Screen::WindowGraphics:
      Redraw();  // text in the graphics mode is drawn into the frame ("^C" after a break)
      break;
    case Screen::Prompt:
      break;
  }
}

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

void WindowsHost::Redraw() {
  if (window_ == nullptr || !visible_) return;
  HDC dc = GetDC(window_);
  Paint(dc);
  ReleaseDC(window_, dc);
  if (observer_ != nullptr) {
    RECT client{};
    GetClientRect(window_, &client);
    HostObserver::Present present;
    present.FramesWritten = frames_written_;
    present.TextScreen = screen_ == Screen::WindowText;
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
  for (const RECT& border : borders) {
    if (border.right > border.left && border.bottom > border.top) FillRect(dc, &border, black);
  }
  if (picture.Width <= 0) return;
  // Each window pixel takes one source pixel: sharp, and every pixel a palette colour.
  SetStretchBltMode(dc, COLORONCOLOR);
  if (screen_ == Screen::WindowText) {
    StretchDIBits(dc, picture.X, picture.Y, picture.Width, picture.Height, 0, 0, kTextRasterWidth,
                  kTextRasterHeight, text_raster_, reinterpret_cast<BITMAPINFO*>(&text_info_),
                  DIB_RGB_COLORS, SRCCOPY);
  } else if (screen_ == Screen::WindowGraphics && shown_) {
    StretchDIBits(dc, picture.X, picture.Y, picture.Width, picture.Height, 0, 0, kFrameColumns,
                  kFrameRows, frame_.Pixels, reinterpret_cast<BITMAPINFO*>(&frame_info_),
                  DIB_RGB_COLORS, SRCCOPY);
  } else {
    const RECT area{picture.X, picture.Y, picture.X + picture.Width, picture.Y + picture.Height};
    FillRect(dc, &area, black);
  }
}

void WindowsHost::UpdateTextRaster() {
  const int64_t now = SteadyNow();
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

void WindowsHost::HoldPicture(int64_t nanoseconds) { WaitUntil(SteadyNow() + nanoseconds); }

// ---- Messages and the keyboard ---------------------------------------------------------------

LRESULT CALLBACK WindowsHost::WindowProcedure(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* host = reinterpret_cast<WindowsHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (host == nullptr || host->window_ != window) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
  return host->OnMessage(message, wparam, lparam);
}

LRESULT WindowsHost::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window_, &paint);
      if (visible_) Paint(dc);
      EndPaint(window_, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the picture and its borders cover the whole client area
    case WM_SIZE:
      visible_ = wparam != SIZE_MINIMIZED;
      if (visible_) InvalidateRect(window_, nullptr, FALSE);
      return 0;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      RECT smallest{0, 0, 320, 240};
      AdjustWindowRectEx(&smallest, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)),
                         FALSE, 0);
      limits->ptMinTrackSize = {smallest.right - smallest.left, smallest.bottom - smallest.top};
      return 0;
    }
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SETCURSOR:
      if (fullscreen_ && LOWORD(lparam) == HTCLIENT) {
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_CLOSE:
      // The close button (and Alt+F4): the operating system's interrupt. The window stays until
      // the run has ended.
      close_seen_ = true;
      if (!ending_) Interrupt();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wparam != FALSE) {
        close_seen_ = true;
        if (!ending_) Interrupt();
      }
      return 0;
    case WM_SYSCOMMAND:
      // Alt and F10 alone would enter the (absent) menu and swallow the next key.
      if ((wparam & 0xFFF0) == SC_KEYMENU) return 0;
      break;
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the window, as everywhere on Windows; every other Alt key is the program's.
      if (wparam == VK_F4) break;
      return 0;
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_SYSDEADCHAR:
    case WM_CHAR:
    case WM_DEADCHAR:
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

void WindowsHost::PumpMessages() {
  ActOnConsoleEvents();
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
    if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
      HandleKeyDown(message);
    }
    DispatchMessageW(&message);
  }
  ActOnConsoleEvents();
}

void WindowsHost::ActOnConsoleEvents() {
  if (InterlockedExchange(&g_console_break, 0) != 0) PressBreak();
  if (InterlockedExchange(&g_console_interrupt, 0) != 0) {
    close_seen_ = true;
    if (!ending_) Interrupt();
  }
}

void WindowsHost::HandleKeyDown(const MSG& key) {
  // The character a key types comes as the WM_CHAR that TranslateMessage posts right behind it
  // (two of them for a character beyond the first plane).
  TranslateMessage(&key);
  // Alt+F4 is the window's, as everywhere on Windows: it closes it (the operating system's
  // interrupt) and types nothing.
  if (key.message == WM_SYSKEYDOWN && key.wParam == VK_F4) return;
  KeyPress press;
  press.Scan = static_cast<uint8_t>(key.lParam >> 16 & 0xFF);
  press.Extended = (key.lParam >> 24 & 1) != 0;
  press.VirtualKey = static_cast<uint8_t>(key.wParam);
  press.Shift = KeyDown(VK_SHIFT);
  press.Ctrl = KeyDown(VK_CONTROL);
  press.LeftAlt = KeyDown(VK_LMENU);
  press.RightAlt = KeyDown(VK_RMENU);
  // A WM_SYSKEYDOWN is a key with Alt, whichever Alt GetKeyState saw.
  if (key.message == WM_SYSKEYDOWN && !press.LeftAlt && !press.RightAlt) press.LeftAlt = true;
  press.CapsLock = KeyToggled(VK_CAPITAL);
  press.NumLock = KeyToggled(VK_NUMLOCK);
  MSG typed;
  for (UINT first : {static_cast<UINT>(WM_CHAR), static_cast<UINT>(WM_SYSCHAR)}) {
    while (PeekMessageW(&typed, key.hwnd, first, first + 1, PM_REMOVE) != 0) {
      if (typed.message != first) continue;  // a dead key: nothing typed yet
      const auto unit = static_cast<char32_t>(typed.wParam & 0xFFFF);
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        press.Typed = 0x10000;  // beyond code page 437 whatever follows
      } else if (unit < 0xDC00 || unit > 0xDFFF) {
        press.Typed = unit;
      }
    }
  }
  const bool repeated = (key.lParam >> 30 & 1) != 0;
  if (ending_) {
    if (!IsModifierOrLock(key.wParam)) {
      const KeyMeaning meaning = TranslateKey(press);
      if (meaning.What == KeyMeaning::Kind::Fullscreen) {
        if (!repeated) ToggleFullscreen();
      } else {
        key_seen_ = true;
      }
    }
    return;
  }
  HandleKey(press, repeated);
}

void WindowsHost::HandleKey(const KeyPress& press, bool repeated) {
  const KeyMeaning meaning = TranslateKey(press);
  const bool typed = meaning.What == KeyMeaning::Kind::Keystroke ||
                     (meaning.What == KeyMeaning::Kind::Break && !repeated);
  if (observer_ != nullptr && typed) observer_->KeyTyped(meaning.Word);
  switch (meaning.What) {
    case KeyMeaning::Kind::Keystroke:
      keys_.Type(meaning.Word);  // into a full buffer: dropped, as the PC beeps and drops it
      break;
    case KeyMeaning::Kind::Break:
      if (!repeated) PressBreak();
      break;
    case KeyMeaning::Kind::Fullscreen:
      if (!repeated) ToggleFullscreen();
      break;
    case KeyMeaning::Kind::None:
      break;
  }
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

void WindowsHost::PressBreak() {
  break_pressed_ = true;
  keys_.PressBreak();
}

void WindowsHost::Interrupt() {
  // The program's hook ends the run; before the hook is installed the interrupt is held for it.
  // Once the program has taken its hooks down (its exit sequence), the run ends here.
  const bool hooked = keys_.RaiseInterrupt();
  if (hooked || screen_ != Screen::Prompt) EndProcess(kStatusUserBreak);
}

void WindowsHost::WaitUntil(int64_t when, bool until_message) {
  for (;;) {
    PumpMessages();
    const int64_t now = SteadyNow();
    if (now >= when) return;
    // The timer counts in 100 ns units; a negative due time is relative.
    LARGE_INTEGER due;
    due.QuadPart = -std::max<int64_t>(1, (when - now) / 100);
    HANDLE handles[] = {timer_, g_wake};
    if (timer_ != nullptr && SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE) != 0) {
      MsgWaitForMultipleObjectsEx(2, handles, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    } else {
      MsgWaitForMultipleObjectsEx(1, handles + 1,
                                  static_cast<DWORD>((when - now + 999'999) / 1'000'000),
                                  QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    if (until_message) {
      PumpMessages();
      return;
    }
  }
}

bool WindowsHost::KeystrokeWaiting() {
  PumpMessages();
  return keys_.Waiting();
}

KeystrokeWord WindowsHost::TakeKeystroke() {
  for (;;) {
    PumpMessages();
    if (keys_.Waiting()) return keys_.Take();
    WaitUntil(SteadyNow() + kNanosecondsPerSecond / 20, true);
  }
}

// ---- The process ---------------------------------------------------------------------------

void* WindowsHost::AllocateMemory(uint32_t bytes) {
  // Held until the process ends, which gives it back.
  if (bytes > memory_left_) return nullptr;
  void* block = HeapAlloc(GetProcessHeap(), 0, bytes);
  if (block != nullptr) memory_left_ -= bytes;
  return block;
}

void WindowsHost::WriteStandardOutput(const char* text, uint32_t length) {
  // Standard output when the program has one (redirected to a file or a pipe), else the console
  // it was started from, else a message box: the report is never lost.
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN) {
    DWORD written = 0;
    if (WriteFile(out, text, length, &written, nullptr) != 0) return;
  }
  if (console_.Attached()) {
    console_.WriteRaw(text, length);
    return;
  }
  wchar_t message[256] = {};
  for (uint32_t i = 0; i < length && i + 1 < 256; ++i) {
    message[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
  }
  MessageBoxW(window_, message, kWindowTitle, MB_ICONERROR | MB_OK);
}

uint8_t WindowsHost::HoldLastScreen(uint8_t status) {
  ending_ = true;
  key_seen_ = false;
  if (window_ == nullptr || close_seen_) return status;
  if (screen_ == Screen::WindowText) {
    // The window is the only place the credits can be read: it stays until a key or the close
    // button, woken when the cursor's blinking changes what it shows.
    for (;;) {
      const BlinkPhase before = text_phase_;
      UpdateTextRaster();
      if (!(text_phase_ == before)) Redraw();
      WaitUntil(SteadyNow() + kNanosecondsPerSecond * static_cast<int64_t>(kCursorBlinkFrames) /
                                  kTicksPerSecond / 4,
                true);
      if (close_seen_) return kStatusUserBreak;
      if (key_seen_) return status;
    }
  }
  if (screen_ == Screen::WindowGraphics && break_pressed_ && status == kStatusUserBreak) {
    const int64_t until = SteadyNow() + kBreakShownNanoseconds;
    while (SteadyNow() < until && !key_seen_ && !close_seen_) WaitUntil(until, true);
  }
  return status;
}

void WindowsHost::EndProcess(uint8_t status) {
  if (!ending_) status = HoldLastScreen(status);
  ending_ = true;
  CloseWindow();
  console_.Detach();
  timeEndPeriod(1);
  ExitProcess(status);
}

}  // namespace endscreen::windows
