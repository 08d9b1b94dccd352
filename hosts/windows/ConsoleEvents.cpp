#include "hosts/windows/ConsoleEvents.h"

namespace endscreen::windows {

namespace {

// The handler reaches nothing but what lives for the whole process: the notes and the wake-up
// event are the one piece of the host's state that does.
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

}  // namespace

void ConsoleEvents::Open() { g_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr); }

void ConsoleEvents::Watch() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

HANDLE ConsoleEvents::Wake() const { return g_wake; }

bool ConsoleEvents::TakeBreak() { return InterlockedExchange(&g_console_break, 0) != 0; }

bool ConsoleEvents::TakeInterrupt() { return InterlockedExchange(&g_console_interrupt, 0) != 0; }

}  // namespace endscreen::windows
