// The command-line options that say how a headless run goes: keystrokes, breaks and interrupts at
// chosen frames, the heap, the start-up attribute, and a picture or palette in place of the
// built-in ones. Every runner on the headless host takes these alike.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hosts/headless/HeadlessHost.h"

namespace endscreen {

inline constexpr const char* kRunOptionsUsage =
    "  --key N:WORD      keystroke WORD (hex, scan code << 8 | ASCII) waiting after N frames\n"
    "  --break N         Ctrl-Break pressed after N frames\n"
    "  --interrupt N     the operating system's interrupt raised after N frames\n"
    "  --heap BYTES      the heap's capacity (default 600000)\n"
    "  --attribute HEX   the text attribute at the cursor at start-up (default 07)\n"
    "  --picture FILE    a 64,000-byte picture in place of the built-in one\n"
    "  --palette FILE    a 768-byte palette (each byte 0..63) in place of the built-in one\n";

inline constexpr const char* kRunOptionsDefaultKey =
    "With no --key, Enter is pressed after 140 frames.\n";

// A run's setup as the options build it up.
struct RunOptions {
  HeadlessSetup Setup;
  bool AnyKey = false;
};

enum class RunOptionResult { Taken, NotARunOption, Refused };

// A whole unsigned number in the given base, at most max, with nothing after it.
inline bool ParseNumber(const std::string& text, int base, unsigned long max,
                        unsigned long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoul(text.c_str(), &end, base);
  return errno == 0 && *end == '\0' && text[0] != '-' && value <= max;
}

// The whole of a file that must hold exactly expected_size bytes; on failure, error says why.
inline bool ReadExactFile(const std::string& path, size_t expected_size, const char* what,
                          std::vector<uint8_t>& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + std::string(what) + " file " + path;
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (bytes.size() != expected_size) {
    error = std::string(what) + " file " + path + " has " + std::to_string(bytes.size()) +
            " bytes, not " + std::to_string(expected_size);
    return false;
  }
  return true;
}

// Takes one option and its value into options. NotARunOption leaves the option to the caller;
// Refused sets error to a one-line reason.
inline RunOptionResult ParseRunOption(const std::string& option, const std::string& value,
                                      RunOptions& options, std::string& error) {
  HeadlessSetup& setup = options.Setup;
  unsigned long n = 0;
  if (option == "--key") {
    const size_t colon = value.find(':');
    unsigned long word = 0;
    if (colon == std::string::npos || !ParseNumber(value.substr(0, colon), 10, 0xFFFFFFFF, n) ||
        !ParseNumber(value.substr(colon + 1), 16, 0xFFFF, word)) {
      error = "--key wants N:WORD, such as 0:1C0D, not " + value;
      return RunOptionResult::Refused;
    }
    setup.Events.push_back(
        {HeadlessEvent::Kind::Keystroke, static_cast<uint32_t>(n), static_cast<uint16_t>(word)});
    options.AnyKey = true;
  } else if (option == "--break" || option == "--interrupt") {
    if (!ParseNumber(value, 10, 0xFFFFFFFF, n)) {
      error = option + " wants a frame count";
      return RunOptionResult::Refused;
    }
    setup.Events.push_back(
        {option == "--break" ? HeadlessEvent::Kind::Break : HeadlessEvent::Kind::Interrupt,
         static_cast<uint32_t>(n), 0});
  } else if (option == "--heap") {
    if (!ParseNumber(value, 10, 0xFFFFFFFF, n)) {
      error = "--heap wants a number of bytes";
      return RunOptionResult::Refused;
    }
    setup.HeapBytes = static_cast<uint32_t>(n);
  } else if (option == "--attribute") {
    if (!ParseNumber(value, 16, 0xFF, n)) {
      error = "--attribute wants a hex byte such as 1E";
      return RunOptionResult::Refused;
    }
    setup.StartAttribute = static_cast<uint8_t>(n);
  } else if (option == "--picture") {
    std::vector<uint8_t> bytes;
    if (!ReadExactFile(value, kFrameBytes, "picture", bytes, error)) {
      return RunOptionResult::Refused;
    }
    setup.Picture.emplace();
    std::memcpy(setup.Picture->Pixels, bytes.data(), bytes.size());
  } else if (option == "--palette") {
    std::vector<uint8_t> bytes;
    if (!ReadExactFile(value, kPaletteBytes, "palette", bytes, error)) {
      return RunOptionResult::Refused;
    }
    for (size_t k = 0; k < bytes.size(); ++k) {
      if (bytes[k] > 63) {
        error = "palette file " + value + " has byte " + std::to_string(bytes[k]) + " at offset " +
                std::to_string(k) + ", above the DAC's 63";
        return RunOptionResult::Refused;
      }
    }
    setup.Colours.emplace();
    std::memcpy(setup.Colours->Bytes, bytes.data(), bytes.size());
  } else {
    return RunOptionResult::NotARunOption;
  }
  return RunOptionResult::Taken;
}

// Called once every option has been taken: a run with no keystroke of its own gets Enter after
// 140 frames, two seconds at 70 frames a second.
inline void FinishRunOptions(RunOptions& options) {
  if (!options.AnyKey) {
    options.Setup.Events.push_back({HeadlessEvent::Kind::Keystroke, 140, 0x1C0D});
  }
}

}  // namespace endscreen
