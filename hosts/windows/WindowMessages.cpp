// The message pump: the window's messages and the console's noted events into the keyboard
// buffer, the break and the end of the run.
#include "driver/Program.h"
#include "hosts/windows/WindowsHost.h"

namespace endscreen::windows {

namespace {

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
  if (console_events_.TakeBreak()) PressBreak();
  if (console_events_.TakeInterrupt()) {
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

}  // namespace endscreen::windows
