/*
 * Turns the run's command-line options into a HeadlessSetup, refusing a bad value with a message
 * before the run starts. AddRunOptions registers the options with a CommandLine, whose callbacks
 * hand each value to ParseRunOption; that checks it and stores it in options.Setup, with Given and
 * AnyKey remembering what has been seen. FinishRunOptions belongs after the last option, since
 * only then is it known whether a keystroke was asked for. ReadExactFile and PrepareOutputFolder
 * deal with the file system and report through the same error string.
 */
#include "hosts/headless/RunOptions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace endscreen {

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Above both bases in use, so the one test digit >= base in ParseNumber refuses stray characters
  // as well as a hex letter in a decimal number.
  return 99;
}

// What a file that is not a regular one is, for the message.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

// Accepts digits alone, with no sign, space or trailing text, and leaves value untouched on
// failure. In base 16 a 0x prefix is skipped when something follows it: 0x1E gives 1 * 16 + 14 =
// 30, while a bare 0x fails at the x.
bool ParseNumber(const std::string& text, int base, unsigned long max, unsigned long& value) {
  size_t at = 0;
  if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) at = 2;
  if (at == text.size()) return false;
  unsigned long long total = 0;
  for (; at < text.size(); ++at) {
    const int digit = DigitValue(text[at]);
    if (digit >= base) return false;
    total = total * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    // Tested after every digit, so total never exceeds max when it is next multiplied; with the
    // largest max used here, 0xFFFFFFFF, the 64-bit total cannot wrap.
    if (total > max) return false;
  }
  value = static_cast<unsigned long>(total);
  return true;
}

bool GivenOnce(RunOptions& options, const std::string& option, std::string& error) {
  // The option counts as given from here on, even if its value is refused afterwards.
  if (options.Given.insert(option).second) return true;
  error = option + " is given more than once";
  return false;
}

bool NonEmptyPath(const std::string& option, const std::string& value, std::string& error) {
  if (!value.empty()) return true;
  error = option + " wants a name, not an empty one";
  return false;
}

bool ReadExactFile(const std::string& path, size_t expected_size, const char* what,
                   std::vector<uint8_t>& bytes, std::string& error) {
  const std::string name = std::string(what) + " file " + path;
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  // Checked before opening: opening a FIFO can wait for a writer, and a device can go on for ever.
  if (!S_ISREG(status.st_mode)) {
    error = name + " is " + KindOf(status.st_mode) + ", not a file of " +
            std::to_string(expected_size) + " bytes";
    return false;
  }
  // O_NONBLOCK covers a name that became a FIFO after the stat: the open returns at once, and the
  // fstat below then refuses it.
  const int handle = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  // The name may have been given to something else meanwhile: what was opened is what counts.
  if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(handle);
    error = name + " is " + KindOf(status.st_mode) + ", not a file of " +
            std::to_string(expected_size) + " bytes";
    return false;
  }
  // One byte more than wanted tells a longer file from an exact one without reading it all: for a
  // 768-byte palette, 769 bytes got means too long, and 768 followed by end of file means exact.
  bytes.assign(expected_size + 1, 0);
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(handle, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may change errno before the message is built.
      const int error_number = errno;
      close(handle);
      error = "cannot read " + name + ": " + std::strerror(error_number);
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(handle);
  if (got != expected_size) {
    error =
        got > expected_size
            ? name + " has more than " + std::to_string(expected_size) + " bytes"
            : name + " has " + std::to_string(got) + " bytes, not " + std::to_string(expected_size);
    return false;
  }
  // Drops the spare byte; the callers copy bytes.size() bytes into fixed-size arrays and rely on
  // it being exactly expected_size.
  bytes.resize(expected_size);
  return true;
}

bool IsRunOption(const std::string& option) {
  // ParseRunOption takes whatever passes this list and matches none of its earlier branches to be
  // --palette, so a name added here needs a branch there.
  return option == "--key" || option == "--break" || option == "--interrupt" ||
         option == "--heap" || option == "--attribute" || option == "--picture" ||
         option == "--palette";
}

// NotARunOption leaves options and error alone, so the caller can try the option elsewhere;
// Refused comes with error set. Setup is changed only once a value has passed its checks.
RunOptionResult ParseRunOption(const std::string& option, const std::string& value,
                               RunOptions& options, std::string& error) {
  if (!IsRunOption(option)) return RunOptionResult::NotARunOption;
  HeadlessSetup& setup = options.Setup;
  const bool repeats = option == "--key" || option == "--break" || option == "--interrupt";
  if (!repeats && !GivenOnce(options, option, error)) return RunOptionResult::Refused;
  unsigned long n = 0;
  if (option == "--key") {
    const size_t colon = value.find(':');
    unsigned long word = 0;
    // 0:1C0D splits at the first colon into frame count 0, decimal, and word 0x1C0D, hex. An empty
    // half is refused by ParseNumber, and so is a second colon.
    if (colon == std::string::npos || !ParseNumber(value.substr(0, colon), 10, 0xFFFFFFFF, n) ||
        !ParseNumber(value.substr(colon + 1), 16, 0xFFFF, word)) {
      error =
          "--key wants N:WORD, a frame count up to 4294967295 and a hex word up to FFFF, "
          "such as 0:1C0D, not '" +
          value + "'";
      return RunOptionResult::Refused;
    }
    setup.Events.push_back(
        {HeadlessEvent::Kind::Keystroke, static_cast<uint32_t>(n), static_cast<uint16_t>(word)});
    // Keeps FinishRunOptions from adding its own keystroke; --break and --interrupt do not set it.
    options.AnyKey = true;
  } else if (option == "--break" || option == "--interrupt") {
    if (!ParseNumber(value, 10, 0xFFFFFFFF, n)) {
      error = option + " wants a frame count from 0 to 4294967295, not '" + value + "'";
      return RunOptionResult::Refused;
    }
    setup.Events.push_back(
        {option == "--break" ? HeadlessEvent::Kind::Break : HeadlessEvent::Kind::Interrupt,
         static_cast<uint32_t>(n), 0});
  } else if (option == "--heap") {
    if (!ParseNumber(value, 10, 0xFFFFFFFF, n)) {
      error = "--heap wants a number of bytes from 0 to 4294967295, not '" + value + "'";
      return RunOptionResult::Refused;
    }
    setup.HeapBytes = static_cast<uint32_t>(n);
  } else if (option == "--attribute") {
    if (!ParseNumber(value, 16, 0xFF, n)) {
      error = "--attribute wants a hex byte from 00 to FF such as 1E, not '" + value + "'";
      return RunOptionResult::Refused;
    }
    setup.StartAttribute = static_cast<uint8_t>(n);
  } else if (option == "--picture") {
    std::vector<uint8_t> bytes;
    if (!NonEmptyPath(option, value, error) ||
        !ReadExactFile(value, kFrameBytes, "picture", bytes, error)) {
      return RunOptionResult::Refused;
    }
    // Made only after the whole file has been read, so a refused file leaves Picture empty.
    setup.Picture.emplace();
    std::memcpy(setup.Picture->Pixels, bytes.data(), bytes.size());
  } else {  // --palette
    std::vector<uint8_t> bytes;
    if (!NonEmptyPath(option, value, error) ||
        !ReadExactFile(value, kPaletteBytes, "palette", bytes, error)) {
      return RunOptionResult::Refused;
    }
    for (size_t k = 0; k < bytes.size(); ++k) {
      // Refused rather than masked: HeadlessHost::SetColours keeps the low six bits, which would
      // turn 64 into 0.
      if (bytes[k] > 63) {
        error = "palette file " + value + " has byte " + std::to_string(bytes[k]) + " at offset " +
                std::to_string(k) + ", above the DAC's 63";
        return RunOptionResult::Refused;
      }
    }
    setup.Colours.emplace();
    std::memcpy(setup.Colours->Bytes, bytes.data(), bytes.size());
  }
  return RunOptionResult::Taken;
}

void AddRunOptions(CommandLine& line, RunOptions& options) {
  struct Entry {
    const char* Name;
    const char* Value;
    const char* Help;
    bool Repeats;
  };
  static constexpr Entry kEntries[] = {
      {"key", "N:WORD", "keystroke WORD (hex, scan code << 8 | ASCII) waiting after N frames",
       true},
      {"break", "N", "Ctrl-Break pressed after N frames", true},
      {"interrupt", "N", "the operating system's interrupt raised after N frames", true},
      {"heap", "BYTES", "the heap's capacity (default 600000)", false},
      {"attribute", "HEX", "the text attribute at the cursor at start-up (default 07)", false},
      {"picture", "FILE", "a 64,000-byte picture in place of the built-in one", false},
      {"palette", "FILE", "a 768-byte palette (each byte 0..63) in place of the built-in one",
       false},
  };
  for (const Entry& entry : kEntries) {
    const std::string option = std::string("--") + entry.Name;
    // The callback copies option, which ends with this turn of the loop, but refers to options,
    // which must therefore outlive the parsing. Repeats has to agree with repeats in
    // ParseRunOption, which makes its own check.
    line.Add({entry.Name, entry.Value, entry.Help,
              [&options, option](const std::string& value, std::string& error) {
                return ParseRunOption(option, value, options, error) != RunOptionResult::Refused;
              },
              entry.Repeats});
  }
}

void FinishRunOptions(RunOptions& options) {
  // Same as --key 140:1C0D. With no keystroke queued, HeadlessHost::TakeKeystroke ends the run
  // with status 1. AnyKey stays false, so a second call would add a second keystroke.
  if (!options.AnyKey) {
    options.Setup.Events.push_back({HeadlessEvent::Kind::Keystroke, 140, 0x1C0D});
  }
}

bool PrepareOutputFolder(const std::string& path, std::string& error) {
  if (path.empty()) {
    error = "an output folder wants a name, not an empty one";
    return false;
  }
  // Making the folder first and looking only on EEXIST leaves no gap between a check and the
  // making. One level is made: a missing parent is an error.
  if (mkdir(path.c_str(), 0777) == 0) return true;
  if (errno != EEXIST) {
    error = "cannot make folder " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat status {};
  // stat follows links, so a link to a folder is accepted.
  if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    error = "cannot write into " + path + ": it is not a folder";
    return false;
  }
  // Creating files in a folder takes search permission as well as write permission.
  if (access(path.c_str(), W_OK | X_OK) != 0) {
    error = "cannot write into folder " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace endscreen
