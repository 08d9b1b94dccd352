#include "hosts/windows/ConsoleCredits.h"

#include "hosts/common/Cp437.h"

namespace endscreen::windows {

namespace {

HANDLE OpenConsoleFile(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

bool ConsoleCredits::Attach() {
  // A program of the graphical subsystem has no console of its own: started from a console it
  // attaches to its parent's. Refused as "access denied" when the process has one already (a
  // parent may hand its console on, as Wine does from a terminal).
  if (AttachConsole(ATTACH_PARENT_PROCESS) == 0 && GetLastError() != ERROR_ACCESS_DENIED) {
    return false;
  }
  output_ = OpenConsoleFile(L"CONOUT$");
  input_ = OpenConsoleFile(L"CONIN$");
  if (output_ == INVALID_HANDLE_VALUE) {
    FreeConsole();
    return false;
  }
  GetConsoleMode(output_, &mode_found_);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(output_, &info) != 0) attributes_found_ = info.wAttributes;
  terminal_codes_ = SetConsoleMode(output_, mode_found_ | ENABLE_PROCESSED_OUTPUT |
                                                ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  return true;
}

std::vector<KeyPress> ConsoleCredits::TakeKeysTyped() {
  std::vector<KeyPress> presses;
  if (input_ == INVALID_HANDLE_VALUE) return presses;
  DWORD waiting = 0;
  while (GetNumberOfConsoleInputEvents(input_, &waiting) != 0 && waiting > 0) {
    INPUT_RECORD records[32];
    DWORD read = 0;
    if (ReadConsoleInputW(input_, records, 32, &read) == 0 || read == 0) break;
    for (DWORD i = 0; i < read; ++i) {
      if (records[i].EventType != KEY_EVENT || !records[i].Event.KeyEvent.bKeyDown) continue;
      const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      const DWORD state = key.dwControlKeyState;
      KeyPress press;
      press.Scan = static_cast<uint8_t>(key.wVirtualScanCode);
      press.Extended = (state & ENHANCED_KEY) != 0;
      press.VirtualKey = static_cast<uint8_t>(key.wVirtualKeyCode);
      press.Shift = (state & SHIFT_PRESSED) != 0;
      press.Ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
      press.LeftAlt = (state & LEFT_ALT_PRESSED) != 0;
      press.RightAlt = (state & RIGHT_ALT_PRESSED) != 0;
      press.CapsLock = (state & CAPSLOCK_ON) != 0;
      press.NumLock = (state & NUMLOCK_ON) != 0;
      const wchar_t unit = key.uChar.UnicodeChar;
      press.Typed = unit >= 0xD800 && unit <= 0xDFFF ? 0x10000 : static_cast<char32_t>(unit);
      for (WORD n = 0; n < key.wRepeatCount || n == 0; ++n) presses.push_back(press);
    }
  }
  return presses;
}

void ConsoleCredits::Clear() {
  rows_sent_ = 0;
  painter_.Clear();
  if (terminal_codes_) {
    WriteUtf8("\x1b[0m\x1b[H\x1b[2J");
    return;
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(output_, &info) == 0) return;
  const SMALL_RECT& shown = info.srWindow;
  const COORD top{0, shown.Top};
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * (shown.Bottom - shown.Top + 1);
  DWORD done = 0;
  FillConsoleOutputCharacterW(output_, L' ', cells, top, &done);
  FillConsoleOutputAttribute(output_, attributes_found_, cells, top, &done);
  SetConsoleCursorPosition(output_, top);
}

void ConsoleCredits::Write(const TextCell* cells, TextPosition cursor) {
  if (!Attached()) return;
  if (!terminal_codes_) {
    WriteWithAttributes(cells, cursor);
    return;
  }
  // The painter writes the rows as lines and lets the console wrap them, whatever its size.
  out_.clear();
  painter_.PaintText(cells, cursor, out_);
  WriteUtf8(out_);
}

void ConsoleCredits::WriteWithAttributes(const TextCell* cells, TextPosition cursor) {
  // Attribute 07, what the program found at start-up, is the console's own colours; any other is
  // the console's attribute of the same bits (blue, green, red, intensity; the background's in the
  // high nibble), which are the VGA's. As the painter does: a row once the cursor has left it.
  for (; rows_sent_ < cursor.Row && rows_sent_ < kTextRows; ++rows_sent_) {
    const TextCell* row = cells + rows_sent_ * kTextColumns;
    int length = kTextColumns;
    // Trailing blanks on black are left out, as the painter leaves them.
    while (length > 0 && row[length - 1].Character == ' ' &&
           (row[length - 1].Attribute & 0x70) == 0) {
      --length;
    }
    int start = 0;
    while (start < length) {
      int end = start;
      while (end < length && row[end].Attribute == row[start].Attribute) ++end;
      const uint8_t attribute = row[start].Attribute & 0x7F;
      SetConsoleTextAttribute(output_, attribute == 0x07 ? attributes_found_ : attribute);
      std::wstring text;
      for (int i = start; i < end; ++i) {
        text += static_cast<wchar_t>(Cp437ToUnicode(row[i].Character));
      }
      DWORD written = 0;
      WriteConsoleW(output_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
      start = end;
    }
    SetConsoleTextAttribute(output_, attributes_found_);
    DWORD written = 0;
    WriteConsoleW(output_, L"\r\n", 2, &written, nullptr);
  }
}

void ConsoleCredits::WriteRaw(const char* text, size_t length) {
  WriteUtf8(std::string(text, length));
}

void ConsoleCredits::WriteUtf8(const std::string& text) {
  if (!Attached() || text.empty()) return;
  // UTF-16 for the console, whatever its code page.
  const int units =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
  DWORD written = 0;
  WriteConsoleW(output_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

void ConsoleCredits::Detach() {
  if (!Attached()) return;
  SetConsoleTextAttribute(output_, attributes_found_);
  SetConsoleMode(output_, mode_found_);
  CloseHandle(output_);
  if (input_ != INVALID_HANDLE_VALUE) CloseHandle(input_);
  output_ = input_ = INVALID_HANDLE_VALUE;
  FreeConsole();
}

}  // namespace endscreen::windows
