// Keys typed in the terminal the window was started from before the window opened. They wait in
// the terminal's input queue, in canonical mode as a line not yet ended, which a read in that mode
// would not return; the window takes them once, when it opens, so that none is lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hosts/common/KeyDecoder.h"

namespace endscreen::sdl {

// The bytes waiting in the input queue of the terminal `fd`, taken without waiting; the terminal's
// settings are left exactly as they were found. The bytes are the keys as they were pressed: a
// newline the terminal made of Enter (ICRNL) is Enter's CR again, and the NUL a canonical terminal
// queues for its end-of-file key is that key (Ctrl-D). Nothing when `fd` is not a terminal, or when
// it is the controlling terminal and this process is not in its foreground (the keys are another
// job's, and touching the terminal from the background would stop the process).
std::vector<uint8_t> TakeWaitingInput(int fd);
// The same on the process's own terminal: /dev/tty, else standard input when that is a terminal.
std::vector<uint8_t> TakeTypedAhead();
// The bytes as the terminal host decodes them, all of them complete: nothing more is coming, so a
// lone ESC at the end is Esc.
std::vector<DecodedKey> KeysTyped(const std::vector<uint8_t>& bytes);

}  // namespace endscreen::sdl
