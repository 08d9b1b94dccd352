// The command lines of the project's programs, as GNU programs take theirs (getopt_long):
// --opt=value and --opt value, unambiguous prefixes, `--` to end the options, --help on standard
// output with status 0, --version, and every error as one line `program: message` with the hint
// where help is, status 2. Each program lists its options once, in a table: the parser, the
// help and the checks all come from it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace endscreen {

struct CommandOption {
  const char* Name;   // without the dashes: "gif"
  const char* Value;  // the value's name in the help ("FILE"); nullptr for an option without one
  // One line, or more with '\n' between them.
  const char* Help;
  // Takes the value ("" for an option without one); false with error set to refuse it.
  std::function<bool(const std::string& value, std::string& error)> Take;
  bool Repeats = false;  // may be given more than once
};

class CommandLine {
 public:
  // usage is the help's first line after "usage: program"; about, what follows the options in
  // the help (defaults, exit statuses).
  CommandLine(std::string program, std::string usage, std::string about)
      : program_(std::move(program)), usage_(std::move(usage)), about_(std::move(about)) {}

  void Add(CommandOption option) { options_.push_back(std::move(option)); }
  // A heading in the help before the options added next.
  void Heading(std::string text) { headings_.emplace_back(options_.size(), std::move(text)); }

  // Takes every option of argv. True to go on with the run; false when the process ends now
  // with status: 0 after --help or --version (printed on standard output), 2 after an error
  // (said in one line on standard error).
  bool Parse(int argc, char** argv, int& status);

  std::string Help() const;
  // "program: message; see 'program --help'" on standard error; status 2 to end with.
  int Refuse(const std::string& message) const;

 private:
  std::string program_;
  std::string usage_;
  std::string about_;
  std::vector<CommandOption> options_;
  std::vector<std::pair<size_t, std::string>> headings_;
};

}  // namespace endscreen
