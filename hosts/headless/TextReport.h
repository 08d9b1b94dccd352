// The final text screen of a headless run as a text file: what the screen shows, where the cursor
// is, every cell's attribute and the keystrokes nobody read.
#pragma once

#include <string>

#include "hosts/headless/HeadlessHost.h"

namespace endscreen {

// 25 lines of 80 characters as UTF-8; "cursor ROW COLUMN" counted from 1; "attributes" and 25
// lines of 80 two-digit hex attributes; "queued" and the keystroke words still waiting, in hex.
std::string TextReport(const HeadlessRun& run);

}  // namespace endscreen
