/*
 * Builds getopt_long's table afresh from the added options on each parse, and hands every value to
 * its option's Take as soon as it is read. An option's position in options_ ties the parts
 * together: it gives the getopt code, the key for spotting repeats and the place of headings in
 * the help. Parsing stops at the first --help, --version or error, so the options before that
 * point have already been taken. status is set only when Parse returns false.
 */
#include "hosts/common/CommandLine.h"

#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <set>

namespace endscreen {

namespace {

constexpr int kHelpColumn = 24;
// Above every character code, so a table option cannot be mistaken for 'h', ':' or '?'.
constexpr int kFirstLongCode = 0x100;  // getopt_long's codes for the table's options start here

}  // namespace

std::string CommandLine::Help() const {
  std::string text = "usage: " + program_ + " " + usage_ + "\n";
  auto add_line = [&text](const std::string& left, const char* help) {
    std::string line = "  " + left;
    // "  --help, -h" is 12 characters and gets 12 spaces to reach column 24; a left part too long
    // for the column still gets one space.
    line.append(line.size() + 1 < kHelpColumn ? kHelpColumn - line.size() : 1, ' ');
    for (const char* at = help; *at != '\0'; ++at) {
      line += *at;
      if (*at == '\n') line.append(kHelpColumn, ' ');
    }
    text += line + "\n";
  };
  size_t heading = 0;
  // One step past the last option, so that headings added after it are printed too.
  for (size_t i = 0; i <= options_.size(); ++i) {
    while (heading < headings_.size() && headings_[heading].first == i) {
      text += headings_[heading++].second + "\n";
    }
    if (i == options_.size()) break;
    const CommandOption& option = options_[i];
    std::string left = std::string("--") + option.Name;
    if (option.Value != nullptr) left += std::string(" ") + option.Value;
    add_line(left, option.Help);
  }
  add_line("--help, -h", "this help, on standard output");
  add_line("--version", "the version");
  return text + about_;
}

int CommandLine::Refuse(const std::string& message) const {
  std::fprintf(stderr, "%s: %s; see '%s --help'\n", program_.c_str(), message.c_str(),
               program_.c_str());
  return 2;
}

bool CommandLine::Parse(int argc, char** argv, int& status) {
  std::vector<option> table;
  for (size_t i = 0; i < options_.size(); ++i) {
    // With a null flag getopt_long returns the code itself, from which the option's index is
    // recovered below.
    table.push_back({options_[i].Name,
                     options_[i].Value != nullptr ? required_argument : no_argument, nullptr,
                     kFirstLongCode + static_cast<int>(i)});
  }
  // With three options the table uses 0x100 to 0x102 and --version gets 0x104, clear of them all.
  const int help_code = kFirstLongCode + static_cast<int>(options_.size());
  table.push_back({"help", no_argument, nullptr, 'h'});
  table.push_back({"version", no_argument, nullptr, help_code + 1});
  table.push_back({nullptr, 0, nullptr, 0});

  // The errors are said here, in the program's own words: getopt_long says nothing.
  opterr = 0;
  // In glibc 0, unlike 1, also resets the scanner's hidden state, so a second Parse does not
  // resume inside an earlier argv.
  optind = 0;  // from the start, every time
  std::set<size_t> given;
  while (true) {
    // The leading ':' makes a missing value come back as ':' instead of '?'.
    const int code = getopt_long(argc, argv, ":h", table.data(), nullptr);
    if (code == -1) break;
    // What was written, for the messages: the option refused, up to an '='.
    const std::string written = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    const std::string name = written.substr(0, written.find('='));
    if (code == 'h') {
      std::fputs(Help().c_str(), stdout);
      // Flushing here brings out a failed write, such as a full disk, while the status can still
      // report it.
      status = std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 2;
      return false;
    } else if (code == help_code + 1) {
      std::printf("%s %s\n", program_.c_str(), ENDSCREEN_VERSION);
      status = std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 2;
      return false;
    } else if (code == ':') {
      status = Refuse("option " + name + " needs a value");
      return false;
    } else if (code == '?') {
      if (optopt >= kFirstLongCode ||
          (optopt == 'h' && name == "--help")) {  // a table option that takes no value, given one
        status = Refuse("option " + name + " takes no value");
        return false;
      }
      if (optopt != 0 && written.compare(0, 2, "--") != 0) {
        status = Refuse(std::string("unknown option -") + static_cast<char>(optopt));
        return false;
      }
      // An option that takes no value given one, a prefix of several, or none of them.
      size_t matches = 0;
      // With a table option "verbose", "--ver" matches it and --version: two matches, so
      // ambiguous.
      for (const char* own : {"--help", "--version"}) {
        if (name.size() > 2 && std::string(own).compare(0, name.size(), name) == 0) ++matches;
      }
      for (const CommandOption& option : options_) {
        const std::string full = std::string("--") + option.Name;
        if (full == name && option.Value == nullptr && written.find('=') != std::string::npos) {
          status = Refuse("option " + full + " takes no value");
          return false;
        }
        if (name.size() > 2 && full.compare(0, name.size(), name) == 0) ++matches;
      }
      status = Refuse(matches > 1 ? "option " + name + " is ambiguous" : "unknown option " + name);
      return false;
    } else {
      const size_t index = static_cast<size_t>(code - kFirstLongCode);
      const CommandOption& option = options_[index];
      const std::string full = std::string("--") + option.Name;
      std::string error;
      // Keyed by index, so a prefix and the full name count as the same option.
      if (!option.Repeats && !given.insert(index).second) {
        status = Refuse(full + " is given more than once");
        return false;
      }
      if (!option.Take(optarg != nullptr ? optarg : "", error)) {
        status = Refuse(error);
        return false;
      }
    }
  }
  // getopt_long has moved plain arguments behind the options, so optind is at the first of them.
  if (optind < argc) {
    status =
        Refuse(std::string("unexpected argument '") + argv[optind] + "': it takes options only");
    return false;
  }
  return true;
}

}  // namespace endscreen
