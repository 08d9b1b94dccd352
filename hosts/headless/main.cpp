// endscreen-headless: runs the end screen on a machine with no screen and no keyboard, with
// keystrokes, breaks and interrupts at chosen frames, and writes what the display showed.
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/common/CommandLine.h"
#include "hosts/headless/CheckedFile.h"
#include "hosts/headless/HeadlessHost.h"
#include "hosts/headless/OutputNames.h"
#include "hosts/headless/RunOptions.h"
#include "hosts/headless/TextReport.h"

namespace {

constexpr const char* kProgram = "endscreen-headless";

const std::string kAbout = std::string(endscreen::kRunOptionsDefaultKey) +
                           "\n"
                           "Exit status: the program's own (0 after the credits, 203 when the heap "
                           "runs out,\n"
                           "255 after Ctrl-Break or the interrupt); 2 for a bad option or input "
                           "or a file\n"
                           "that could not be written; 130, 143, 129 after SIGINT, SIGTERM, "
                           "SIGHUP.\n";

[[noreturn]] void Refuse(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  std::exit(2);
}

// The names the runner writes in the frames folder: NNNNNNNNNN.bin, palette-NNNNNNNNNN.bin,
// final.bin, palette.bin (and an earlier version's shorter numbers).
bool FramesFolderFile(const std::string& name) {
  if (name == "final.bin" || name == "palette.bin") return true;
  const size_t start = name.compare(0, 8, "palette-") == 0 ? 8 : 0;
  const size_t digits_end = name.size() - 4;
  return name.size() > start + 4 && name.compare(digits_end, 4, ".bin") == 0 &&
         name.find_first_not_of("0123456789", start) == digits_end;
}

// The files of an earlier run in folder (none when it is not there yet).
std::vector<std::string> EarlierFrames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = readdir(listing)) {
    if (FramesFolderFile(entry->d_name)) names.emplace_back(entry->d_name);
  }
  closedir(listing);
  return names;
}

// The runner's own files. Each frame is written as the program writes it, so a run of any length
// takes the same memory; the first failure ends the run, leaving no file that looks complete.
class Outputs final : public endscreen::HeadlessObserver {
 public:
  std::string FramesFolder;  // empty: no frames written
  endscreen::CheckedFile Text;
  const endscreen::HeadlessHost* Host = nullptr;  // whose colours each frame is written in

  [[noreturn]] void Fail(const std::string& message) {
    Text.Abandon();
    Refuse(message);
  }

  void WriteFile(const std::string& path, const void* data, size_t size) {
    std::string error;
    if (!endscreen::WriteWholeFile(path, data, size, error)) Fail(error);
  }

  // Frame N (from 0) as NNNNNNNNNN.bin, ten digits so that every run's names sort in order;
  // and the colours, whenever they differ from the last written, as palette-NNNNNNNNNN.bin from
  // the frame they are first written with.
  void FrameWritten(uint32_t number, const uint8_t* pixels) override {
    const endscreen::Palette& colours = Host->Record().FinalColours;
    char name[48];
    if (!palette_written_ ||
        std::memcmp(colours.Bytes, last_palette_.Bytes, endscreen::kPaletteBytes) != 0) {
      std::snprintf(name, sizeof name, "/palette-%010u.bin", number - 1);
      WriteFile(FramesFolder + name, colours.Bytes, endscreen::kPaletteBytes);
      last_palette_ = colours;
      palette_written_ = true;
    }
    std::snprintf(name, sizeof name, "/%010u.bin", number - 1);
    WriteFile(FramesFolder + name, pixels, endscreen::kFrameBytes);
  }

 private:
  endscreen::Palette last_palette_{};
  bool palette_written_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  endscreen::EndCleanlyOnSignals(kProgram);
  endscreen::RunOptions options;
  std::string frames_out;
  std::string text_out;
  bool force = false;

  // Every option, once: the parser, the help and the checks come from this table.
  endscreen::CommandLine line(kProgram, "[options]", kAbout);
  endscreen::AddRunOptions(line, options);
  auto path = [](const char* option, std::string& into) {
    return [option, &into](const std::string& value, std::string& error) {
      into = value;
      return endscreen::NonEmptyPath(option, value, error);
    };
  };
  line.Add({"frames-out", "DIR",
            "write DIR/NNNNNNNNNN.bin for every frame (64,000 palette indices),\n"
            "DIR/palette-NNNNNNNNNN.bin whenever the colours change (from that frame on),\n"
            "DIR/final.bin and DIR/palette.bin (the display as the run left it)",
            path("--frames-out", frames_out)});
  line.Add({"force", nullptr, "replace the frames of an earlier run in the --frames-out folder",
            [&force](const std::string&, std::string&) { return force = true; }});
  line.Add({"text-out", "FILE", "write the final text screen, cursor, attributes and queued keys",
            path("--text-out", text_out)});
  int status = 0;
  if (!line.Parse(argc, argv, status)) return status;
  endscreen::FinishRunOptions(options);
  endscreen::HeadlessSetup& setup = options.Setup;

  // Every output is made ready before the run, so a folder or file that cannot be written is
  // refused before anything runs.
  Outputs outputs;
  std::string error;
  endscreen::OutputNames names;
  if (!text_out.empty()) names.AddFile("--text-out", text_out);
  if (!frames_out.empty()) names.AddFolder("--frames-out", frames_out, FramesFolderFile);
  if (!names.Distinct(error)) Refuse(error);
  const std::vector<std::string> earlier =
      frames_out.empty() ? std::vector<std::string>{} : EarlierFrames(frames_out);
  if (!earlier.empty() && !force) {
    Refuse("--frames-out " + frames_out + " holds the frames of an earlier run (" + earlier[0] +
           "); give --force to replace them");
  }
  if (!text_out.empty() && !outputs.Text.Open(text_out)) Refuse(outputs.Text.Error());
  if (!frames_out.empty()) {
    if (!endscreen::PrepareOutputFolder(frames_out, error)) outputs.Fail(error);
    // An earlier run's frames go first, so that none of them can pass for this run's.
    for (const std::string& name : earlier) {
      std::string file = frames_out;
      file.append("/").append(name);
      if (unlink(file.c_str()) != 0) {
        std::string message = "cannot remove ";
        message.append(file).append(": ").append(std::strerror(errno));
        outputs.Fail(message);
      }
    }
    outputs.FramesFolder = frames_out;
    setup.Observer = &outputs;
  }

  endscreen::HeadlessHost host(setup);
  outputs.Host = &host;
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
