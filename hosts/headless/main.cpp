// endscreen-headless: runs the end screen on a machine with no screen and no keyboard, with
// keystrokes, breaks and interrupts at chosen frames, and writes what the display showed.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hosts/headless/HeadlessHost.h"
#include "hosts/headless/TextReport.h"

namespace {

using endscreen::HeadlessEvent;
using endscreen::HeadlessSetup;

constexpr const char* kUsage =
    "usage: endscreen-headless [options]\n"
    "  --key N:WORD      keystroke WORD (hex, scan code << 8 | ASCII) waiting after N frames\n"
    "  --break N         Ctrl-Break pressed after N frames\n"
    "  --interrupt N     the operating system's interrupt raised after N frames\n"
    "  --heap BYTES      the heap's capacity (default 600000)\n"
    "  --attribute HEX   the text attribute at the cursor at start-up (default 07)\n"
    "  --picture FILE    a 64,000-byte picture in place of the built-in one\n"
    "  --palette FILE    a 768-byte palette (each byte 0..63) in place of the built-in one\n"
    "  --frames-out DIR  write DIR/NNNNN.bin for every frame, DIR/final.bin, DIR/palette.bin\n"
    "  --text-out FILE   write the final text screen, cursor, attributes and queued keys\n"
    "With no --key, Enter is pressed after 140 frames.\n";

[[noreturn]] void Refuse(const std::string& message) {
  std::fprintf(stderr, "endscreen-headless: %s\n", message.c_str());
  std::exit(2);
}

bool ParseNumber(const std::string& text, int base, unsigned long max, unsigned long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoul(text.c_str(), &end, base);
  return errno == 0 && *end == '\0' && text[0] != '-' && value <= max;
}

std::vector<uint8_t> ReadFile(const std::string& path, size_t expected_size, const char* what) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Refuse("cannot read " + std::string(what) + " file " + path);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() != expected_size) {
    Refuse(std::string(what) + " file " + path + " has " + std::to_string(bytes.size()) +
           " bytes, not " + std::to_string(expected_size));
  }
  return bytes;
}

void WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) {
    std::fprintf(stderr, "endscreen-headless: cannot write %s\n", path.c_str());
    std::exit(2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  HeadlessSetup setup;
  std::string frames_out;
  std::string text_out;
  bool any_key = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stderr);
      return 0;
    }
    if (i + 1 >= argc) Refuse("option " + option + " needs a value\n" + kUsage);
    const std::string value = argv[++i];
    unsigned long n = 0;
    if (option == "--key") {
      const size_t colon = value.find(':');
      unsigned long word = 0;
      if (colon == std::string::npos || !ParseNumber(value.substr(0, colon), 10, 0xFFFFFFFF, n) ||
          !ParseNumber(value.substr(colon + 1), 16, 0xFFFF, word)) {
        Refuse("--key wants N:WORD, such as 0:1C0D, not " + value);
      }
      setup.Events.push_back({HeadlessEvent::Kind::Keystroke, static_cast<uint32_t>(n),
                              static_cast<uint16_t>(word)});
      any_key = true;
    } else if (option == "--break" || option == "--interrupt") {
      if (!ParseNumber(value, 10, 0xFFFFFFFF, n)) Refuse(option + " wants a frame count");
      setup.Events.push_back({option == "--break" ? HeadlessEvent::Kind::Break
                                                  : HeadlessEvent::Kind::Interrupt,
                              static_cast<uint32_t>(n), 0});
    } else if (option == "--heap") {
      if (!ParseNumber(value, 10, 0xFFFFFFFF, n)) Refuse("--heap wants a number of bytes");
      setup.HeapBytes = static_cast<uint32_t>(n);
    } else if (option == "--attribute") {
      if (!ParseNumber(value, 16, 0xFF, n)) Refuse("--attribute wants a hex byte such as 1E");
      setup.StartAttribute = static_cast<uint8_t>(n);
    } else if (option == "--picture") {
      const std::vector<uint8_t> bytes = ReadFile(value, endscreen::kFrameBytes, "picture");
      setup.Picture.emplace();
      std::memcpy(setup.Picture->Pixels, bytes.data(), bytes.size());
    } else if (option == "--palette") {
      const std::vector<uint8_t> bytes = ReadFile(value, endscreen::kPaletteBytes, "palette");
      for (size_t k = 0; k < bytes.size(); ++k) {
        if (bytes[k] > 63) {
          Refuse("palette file " + value + " has byte " + std::to_string(bytes[k]) +
                 " at offset " + std::to_string(k) + ", above the DAC's 63");
        }
      }
      setup.Colours.emplace();
      std::memcpy(setup.Colours->Bytes, bytes.data(), bytes.size());
    } else if (option == "--frames-out") {
      frames_out = value;
    } else if (option == "--text-out") {
      text_out = value;
    } else {
      Refuse("unknown option " + option + "\n" + kUsage);
    }
  }
  if (!any_key) setup.Events.push_back({HeadlessEvent::Kind::Keystroke, 140, 0x1C0D});
  if (!frames_out.empty() && mkdir(frames_out.c_str(), 0777) != 0 && errno != EEXIST) {
    Refuse("cannot make folder " + frames_out + ": " + std::strerror(errno));
  }
  setup.KeepFrames = !frames_out.empty();

  endscreen::HeadlessHost host(setup);
  const endscreen::HeadlessRun run = host.Run();

  std::fwrite(run.StandardOutput.data(), 1, run.StandardOutput.size(), stdout);
  std::fflush(stdout);
  if (!frames_out.empty()) {
    char name[32];
    for (size_t k = 0; k < run.Frames.size(); ++k) {
      std::snprintf(name, sizeof name, "/%05zu.bin", k);
      WriteFile(frames_out + name, run.Frames[k].data(), run.Frames[k].size());
    }
    WriteFile(frames_out + "/final.bin", run.FinalFrame.Pixels, endscreen::kFrameBytes);
    WriteFile(frames_out + "/palette.bin", run.FinalColours.Bytes, endscreen::kPaletteBytes);
  }
  if (!text_out.empty()) {
    const std::string report = endscreen::TextReport(run);
    WriteFile(text_out, report.data(), report.size());
  }
  return run.Status;
}
