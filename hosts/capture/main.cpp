// endscreen-capture: runs the end screen on the headless host and writes what the display showed
// as an animated GIF, as a video, as PNG frames, and the final text screen as a PNG. Every picture
// is encoded as the display shows it, so a run of any length is captured in the same memory.
//
// The command line is read in CaptureOptions, the frames are encoded by the Capturer; here is the
// run: the outputs checked against each other, a first pass that tells what the run shows, and
// the capture itself.
#include <cstdio>
#include <string>

#include "hosts/capture/CaptureOptions.h"
#include "hosts/capture/Capturer.h"
#include "hosts/headless/CheckedFile.h"
#include "hosts/headless/HeadlessHost.h"
#include "hosts/headless/OutputNames.h"
#include "hosts/headless/RunOptions.h"

namespace {

// Two outputs that would overwrite each other are refused before anything runs.
void RefuseClashingOutputs(const endscreen::CaptureChoices& choices) {
  endscreen::OutputNames names;
  if (!choices.GifPath.empty()) names.AddFile("--gif", choices.GifPath);
  if (!choices.VideoPath.empty()) names.AddFile("--video", choices.VideoPath);
  if (!choices.TextPng.empty()) names.AddFile("--text-png", choices.TextPng);
  if (!choices.PngFolder.empty()) {
    names.AddFolder("--png-frames", choices.PngFolder, endscreen::IsPngFrameName);
  }
  std::string clash;
  if (!names.Distinct(clash)) endscreen::EndCapture(clash);
}

// What the run leaves to write, checked before any file is: false with the process's status
// (1) when there is nothing to write.
bool SomethingToWrite(const endscreen::CaptureChoices& choices,
                      const endscreen::HeadlessRun& outline, int& status) {
  const size_t frames_shown = outline.FramesShown;
  if (!choices.PngFolder.empty() && choices.Frames.Last() > frames_shown) {
    endscreen::EndCapture("--frames wants all or frames 1 to " + std::to_string(frames_shown) +
                          " such as 1,70-80, not " + choices.FrameListText);
  }
  status = 1;
  if (choices.Animates() && frames_shown == 0) {
    std::fputs("endscreen-capture: the run showed no frame: there is nothing to animate\n", stderr);
    return false;
  }
  if (!choices.TextPng.empty() && outline.Mode != endscreen::VideoMode::Text80x25) {
    std::fputs("endscreen-capture: the run ended in graphics mode: no text screen to write\n",
               stderr);
    return false;
  }
  const bool ends_on_text = outline.Mode == endscreen::VideoMode::Text80x25 && frames_shown > 0;
  if (choices.TextSeconds > 0 && !ends_on_text && !choices.Quiet && choices.Animates()) {
    std::fputs("endscreen-capture: the run ended in graphics mode: no text screen to add\n",
               stderr);
  }
  status = 0;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  endscreen::EndCleanlyOnSignals(endscreen::kCaptureProgram);
  endscreen::RunOptions options;
  endscreen::CaptureChoices choices;
  int status = 0;
  if (!endscreen::ParseCaptureOptions(argc, argv, options, choices, status)) return status;
  RefuseClashingOutputs(choices);

  // The run is the same every time: a first pass, with nothing kept, tells how many frames it
  // shows and how it ends, so that everything can be checked before a file is written.
  endscreen::HeadlessRun outline;
  {
    endscreen::HeadlessHost host(options.Setup);
    outline = host.Run();
  }
  if (!SomethingToWrite(choices, outline, status)) return status;
  const size_t frames_shown = outline.FramesShown;
  const bool text_held = choices.TextSeconds > 0 &&
                         outline.Mode == endscreen::VideoMode::Text80x25 && frames_shown > 0;
  choices.Video.ExpectedFrames =
      frames_shown + (text_held ? choices.TextSeconds * endscreen::kDisplayHz : 0);

  endscreen::Capturer capturer(choices, frames_shown);
  capturer.Open();
  options.Setup.Observer = &capturer;
  endscreen::HeadlessHost host(options.Setup);
  const endscreen::HeadlessRun run = host.Run();
  std::fwrite(run.StandardOutput.data(), 1, run.StandardOutput.size(), stdout);
  std::fflush(stdout);
  capturer.Finish(run.Mode == endscreen::VideoMode::Text80x25 ? run.Text : nullptr);
  return 0;
}
