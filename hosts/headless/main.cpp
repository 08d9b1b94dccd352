// endscreen-headless: runs the end screen on a machine with no screen and no keyboard, with
// keystrokes, breaks and interrupts at chosen frames, and writes what the display showed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hosts/headless/CheckedFile.h"
#include "hosts/headless/HeadlessHost.h"
#include "hosts/headless/RunOptions.h"
#include "hosts/headless/TextReport.h"

namespace {

const std::string kUsage =
    std::string("usage: endscreen-headless [options]\n") + endscreen::kRunOptionsUsage +
    "  --frames-out DIR  write DIR/NNNNN.bin for every frame, DIR/final.bin, "
    "DIR/palette.bin\n"
    "  --text-out FILE   write the final text screen, cursor, attributes and "
    "queued keys\n"
    "  --version         print the version and end\n" +
    endscreen::kRunOptionsDefaultKey;

[[noreturn]] void Refuse(const std::string& message) {
  std::fprintf(stderr, "endscreen-headless: %s\n", message.c_str());
  std::exit(2);
}

// The runner's own files. Each frame is written as the program writes it, so a run of any length
// takes the same memory; the first failure ends the run, leaving no file that looks complete.
class Outputs final : public endscreen::HeadlessObserver {
 public:
  std::string FramesFolder;  // empty: no frames written
  endscreen::CheckedFile Text;

  [[noreturn]] void Fail(const std::string& message) {
    Text.Abandon();
    Refuse(message);
  }

  void WriteFile(const std::string& path, const void* data, size_t size) {
    std::string error;
    if (!endscreen::WriteWholeFile(path, data, size, error)) Fail(error);
  }

  void FrameWritten(uint32_t number, const uint8_t* pixels) override {
    char name[32];
    std::snprintf(name, sizeof name, "/%05u.bin", number - 1);
    WriteFile(FramesFolder + name, pixels, endscreen::kFrameBytes);
  }
};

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
    if (option == "--version") {
      std::puts("endscreen-headless " ENDSCREEN_VERSION);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    const bool own = option == "--frames-out" || option == "--text-out";
    if (!own && !endscreen::IsRunOption(option)) {
      Refuse("unknown option " + option + " (see --help)");
    }
    if (i + 1 >= argc) Refuse("option " + option + " needs a value (see --help)");
    const std::string value = argv[++i];
    std::string error;
    if (own) {
      if (!endscreen::GivenOnce(options, option, error) ||
          !endscreen::NonEmptyPath(option, value, error)) {
        Refuse(error);
      }
      (option == "--frames-out" ? frames_out : text_out) = value;
    } else if (endscreen::ParseRunOption(option, value, options, error) ==
               endscreen::RunOptionResult::Refused) {
      Refuse(error);
    }
  }
  endscreen::FinishRunOptions(options);
  endscreen::HeadlessSetup& setup = options.Setup;

  // Every output is made ready before the run, so a folder or file that cannot be written is
  // refused before anything runs.
  Outputs outputs;
  std::string error;
  if (!text_out.empty() && !outputs.Text.Open(text_out)) Refuse(outputs.Text.Error());
  if (!frames_out.empty()) {
    if (!endscreen::PrepareOutputFolder(frames_out, error)) outputs.Fail(error);
    outputs.FramesFolder = frames_out;
    setup.Observer = &outputs;
  }

  endscreen::HeadlessHost host(setup);
  const endscreen::HeadlessRun run = host.Run();

  // The program's own output, whose fate is its own: where standard output goes does not change
  // the status.
  std::fwrite(run.StandardOutput.data(), 1, run.StandardOutput.size(), stdout);
  std::fflush(stdout);
  if (!frames_out.empty()) {
    outputs.WriteFile(frames_out + "/final.bin", run.FinalFrame.Pixels, endscreen::kFrameBytes);
    outputs.WriteFile(frames_out + "/palette.bin", run.FinalColours.Bytes,
                      endscreen::kPaletteBytes);
  }
  if (!text_out.empty()) {
    const std::string report = endscreen::TextReport(run);
    if (!outputs.Text.Write(report.data(), report.size()) || !outputs.Text.Commit()) {
      outputs.Fail(outputs.Text.Error());
    }
  }
  return run.Status;
}
