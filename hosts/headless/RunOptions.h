// The command-line options that say how a headless run goes: keystrokes, breaks and interrupts at
// chosen frames, the heap, the start-up attribute, and a picture or palette in place of the
// built-in ones. Every runner on the headless host takes these alike, and checks them all before
// anything runs.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "hosts/common/CommandLine.h"
#include "hosts/headless/HeadlessHost.h"

namespace endscreen {

inline constexpr const char* kRunOptionsDefaultKey =
    "With no --key, Enter is pressed after 140 frames.\n";

// A run's setup as the options build it up.
struct RunOptions {
  HeadlessSetup Setup;
  bool AnyKey = false;
  std::set<std::string> Given;  // the single-valued options seen so far
};

enum class RunOptionResult { Taken, NotARunOption, Refused };

// A number written plainly: decimal digits only (base 10), or hex digits with an optional 0x
// (base 16); no sign, no blanks, at most max.
bool ParseNumber(const std::string& text, int base, unsigned long max, unsigned long& value);

// True the first time a single-valued option is given; a second time, false with error set.
bool GivenOnce(RunOptions& options, const std::string& option, std::string& error);

// A path given to option: false with error set when it is empty.
bool NonEmptyPath(const std::string& option, const std::string& value, std::string& error);

// The whole of a regular file that must hold exactly expected_size bytes. It is looked at before
// it is read and opened so that a FIFO cannot block, and no more than expected_size + 1 bytes are
// ever read; on failure, error says why in one line.
bool ReadExactFile(const std::string& path, size_t expected_size, const char* what,
                   std::vector<uint8_t>& bytes, std::string& error);

// Whether option is one of the run's options (each takes a value).
bool IsRunOption(const std::string& option);

// Takes one option and its value into options. NotARunOption leaves the option to the caller;
// Refused sets error to a one-line reason.
RunOptionResult ParseRunOption(const std::string& option, const std::string& value,
                               RunOptions& options, std::string& error);

// The run's options into a program's command line, each taken into options.
void AddRunOptions(CommandLine& line, RunOptions& options);

// Called once every option has been taken: a run with no keystroke of its own gets Enter after
// 140 frames, two seconds at 70 frames a second.
void FinishRunOptions(RunOptions& options);

// A folder for output files: made when missing (its parent must exist), or one that exists and
// can be written; false with error set otherwise.
bool PrepareOutputFolder(const std::string& path, std::string& error);

}  // namespace endscreen
