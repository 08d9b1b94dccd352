/*
 * Builds the table of launch options and parses the command line against it. Each row pairs an
 * option's name and help text with a handler that writes into the caller's LaunchChoice. The rows
 * are registered first and take effect through the Parse call at the end, whose result and status
 * go straight back to the caller.
 */
#include "app/Options.h"

#include <string>

#include "hosts/common/CommandLine.h"

namespace endscreen {

bool ParseLaunchOptions(int argc, char** argv, LaunchChoice& choice, int& status) {
  CommandLine line(
      "endscreen", "[options]",
      "\n"
      "With no option it opens a window when a display answers, else it draws in the terminal.\n"
      "\n"
      "Exit status: 0 after the credits; 1 when there is nowhere to show the end screen (or\n"
      "not where --window or --terminal asks, or a window manager never shows the window within\n"
      "30 s); 2 for a bad option; 203 when the heap cannot\n"
      "supply the frame buffers; 255 after Ctrl-Break, the window's close button or SIGINT,\n"
      "SIGTERM, SIGHUP, SIGQUIT.\n");
  // The inner handler takes where by value because it outlives this call; a reference would
  // dangle. Giving the same host twice passes, while --window followed by --terminal finds Host
  // already at Window, sets error and returns false.
  auto host = [&choice](LaunchChoice::Where where) {
    return [&choice, where](const std::string&, std::string& error) {
      if (choice.Host != LaunchChoice::Where::Any && choice.Host != where) {
        error = "--window and --terminal exclude each other: give one";
        return false;
      }
      choice.Host = where;
      return true;
    };
  };
  line.Add({"window", nullptr, "in a window, or not at all (status 1 when no display answers)",
            host(LaunchChoice::Where::Window)});
  line.Add({"terminal", nullptr, "in the terminal, even when a display answers",
            host(LaunchChoice::Where::Terminal)});
  // The assignment yields true, which doubles as the handler's success result.
  line.Add({"fullscreen", nullptr,
            "the window on the whole screen from the start (Alt+Enter toggles)",
            [&choice](const std::string&, std::string&) { return choice.Fullscreen = true; }});
  // Unlike host, this overwrites an earlier choice, so --crt --crt-soft ends as Soft.
  auto look = [&choice](LaunchChoice::Look asked) {
    return [&choice, asked](const std::string&, std::string&) {
      choice.Crt = asked;
      return true;
    };
  };
  line.Add({"crt", nullptr,
            "the window as a VGA monitor showed it: 400 scanlines, darker gaps between\n"
            "them once it is 800 or more pixels high (no effect in the terminal)",
            look(LaunchChoice::Look::Scanlines)});
  line.Add({"crt-soft", nullptr,
            "the same, with neighbouring pixels softened into each other (either wins\n"
            "over ENDSCREEN_CRT; the last one given counts)",
            look(LaunchChoice::Look::Soft)});
  return line.Parse(argc, argv, status);
}

}  // namespace endscreen
