// endscreen.exe: the end screen as a Windows program, in a window drawn through GDI.
#include <windows.h>

#include "driver/Program.h"
#include "hosts/windows/WindowsHost.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  static endscreen::windows::WindowsHost host(instance);
  static endscreen::ProgramOnStandInBios program(host);
  program.Run();
}
