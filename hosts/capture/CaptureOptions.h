// The capture's command line: the headless run's options and what to write from it, read into
// the choices a capture runs by. The options are listed once, in a table (CaptureOptions.cpp):
// the parser, the help and the checks all come from it.
#pragma once

#include <string>

#include "hosts/capture/Capture.h"
#include "hosts/capture/VideoFile.h"
#include "hosts/common/CrtLook.h"
#include "hosts/headless/RunOptions.h"

namespace endscreen {

inline constexpr const char* kCaptureProgram = "endscreen-capture";

struct CaptureChoices {
  std::string GifPath;
  std::string VideoPath;
  std::string PngFolder;
  std::string TextPng;
  FrameList Frames;
  std::string FrameListText = "all";  // as given, for messages
  int TickCs = 2;
  unsigned long TextSeconds = 0;
  OutputSize Size;
  CrtLook Crt;  // the monitor look, drawn by the shared unit
  VideoSettings Video;
  bool Quiet = false;

  bool Animates() const { return !GifPath.empty() || !VideoPath.empty(); }
};

// Takes argv into the run's options and the choices. True to go on with the capture; false when
// the process ends now with status: 0 after --help or --version (on standard output), 2 after a
// bad option (one line on standard error, with the hint where help is).
bool ParseCaptureOptions(int argc, char** argv, RunOptions& options, CaptureChoices& choices,
                         int& status);

}  // namespace endscreen
