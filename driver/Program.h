// The end screen as one object: every piece of state that lives for the whole run, owned here, so
// that each run (and each test) starts from a fresh program.
#pragma once

#include <stdint.h>

#include "bios/PcBios.h"
#include "console/Console.h"
#include "host/Host.h"
#include "runtime/Runtime.h"
#include "video/PictureResource.h"
#include "video/VideoServices.h"
#include "wave/FramePipeline.h"
#include "wave/FrameState.h"
#include "wave/WaveTables.h"

namespace endscreen {

inline constexpr CodeLocation kTargetBufferRequest{0x0000, 0x0052};
inline constexpr CodeLocation kSourceBufferRequest{0x0000, 0x0061};
inline constexpr CodeLocation kCreditsOutputCheck{0x0000, 0x01B4};

inline constexpr uint8_t kClosingFrames = 20;

class Program {
 public:
  // The BIOS is the host's own when it has one (a real PC); otherwise pass the stand-in.
  Program(Host& host, SoftwareInterrupt& bios, Artwork artwork = {})
      : host_(host),
        artwork_(artwork),
        runtime_(host),
        console_(host, bios, runtime_),
        video_(bios),
        pipeline_(frame_, phases_, host) {}

  // Start-up, the display loop, the closing run and the credits; never returns.
  [[noreturn]] void Run();

  // The closing credits: text mode, then the nine lines.
  void ShowCredits();

  const FrameState& Frame() const { return frame_; }
  const WavePhases& Phases() const { return phases_; }
  const VideoServices& Video() const { return video_; }
  const Console& ConsoleFacility() const { return console_; }
  // The closing run's counter, 1 to 20 while it runs.
  uint8_t ClosingFrame() const { return closing_frame_; }

 private:
  Host& host_;
  Artwork artwork_;
  Runtime runtime_;
  Console console_;
  VideoServices video_;
  FrameState frame_{};
  WavePhases phases_{};
  FramePipeline pipeline_;
  uint8_t closing_frame_ = 0;
};

// Runs the end screen on a host without a BIOS of its own, through the stand-in.
class ProgramOnStandInBios {
 public:
  explicit ProgramOnStandInBios(Host& host, Artwork artwork = {})
      : bios_(host), program_(host, bios_, artwork) {}
  [[noreturn]] void Run() { program_.Run(); }
  Program& Get() { return program_; }

 private:
  PcBios bios_;
  Program program_;
};

}  // namespace endscreen
