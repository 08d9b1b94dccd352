// ENDSCRN.EXE: the end screen on the PC's own BIOS and DOS.
#include "driver/Program.h"
#include "hosts/dos/DosHost.h"
#include "hosts/dos/DosMachine.h"

extern "C" void dos_main() {
  endscreen::DosHost host;
  endscreen::DosBios bios;
  endscreen::Program program(host, bios);
  program.Run();
}
