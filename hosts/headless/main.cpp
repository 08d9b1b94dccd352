// endscreen-headless: runs the end screen on a machine with no screen and no keyboard, with
// keystrokes, breaks and interrupts at chosen frames, and writes what the display showed.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "hosts/headless/HeadlessHost.h"
#include "hosts/headless/RunOptions.h"
#include "hosts/headless/TextReport.h"

namespace {

const std::string kUsage =
    std::string("usage: endscreen-headless [options]\n") + endscreen::kRunOptionsUsage +
    "  --frames-out DIR  write DIR/NNNNN.bin for every frame, DIR/final.bin, "
    "DIR/palette.bin\n"
    "  --text-out FILE   write the final text screen, cursor, attributes and "
    "queued keys\n" +
    endscreen::kRunOptionsDefaultKey;

[[noreturn]] void Refuse(const std::string& message) {
  std::fprintf(stderr, "endscreen-headless: %s\n", message.c_str());
  std::exit(2);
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
  endscreen::RunOptions options;
  std::string frames_out;
  std::string text_out;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage.c_str(), stderr);
      return 0;
    }
    if (i + 1 >= argc) Refuse("option " + option + " needs a value (see --help)");
    const std::string value = argv[++i];
    std::string error;
    switch (endscreen::ParseRunOption(option, value, options, error)) {
      case endscreen::RunOptionResult::Taken:
        continue;
      case endscreen::RunOptionResult::Refused:
        Refuse(error);
      case endscreen::RunOptionResult::NotARunOption:
        break;
    }
    if (option == "--frames-out") {
      frames_out = value;
    } else if (option == "--text-out") {
      text_out = value;
    } else {
      Refuse("unknown option " + option + " (see --help)");
    }
  }
  endscreen::FinishRunOptions(options);
  endscreen::HeadlessSetup& setup = options.Setup;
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
