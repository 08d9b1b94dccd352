// The console's control events as the Windows host takes them: Ctrl+Break (the keyboard's
// Ctrl-Break), Ctrl+C, the console closed and the user logging off (the operating system's
// interrupt). The handler runs on a thread of its own and only notes the event and sets the
// wake-up event; the window's thread acts on the note.
#pragma once

#include <windows.h>

namespace endscreen::windows {

class ConsoleEvents {
 public:
  // Makes the wake-up event, which every wait of the window's thread includes, console or not.
  void Open();
  // Takes the console's control events from now on (once attached to a console).
  void Watch();

  // Set by the handler when it has noted an event.
  HANDLE Wake() const;
  // A Ctrl+Break came since the last call.
  bool TakeBreak();
  // An interrupt (Ctrl+C, the console closed, logging off) came since the last call.
  bool TakeInterrupt();
};

}  // namespace endscreen::windows
