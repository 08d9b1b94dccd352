// The language runtime the program runs on: its start-up, its heap of 64,000-byte blocks, the exit
// sequence every ending passes through, and the fatal exit with its one-line report.
#pragma once

#include <stdint.h>

#include "host/Host.h"
#include "wave/FrameBuffer.h"

namespace endscreen {

// Where in the program a fatal error happened, reported as segment:offset.
struct CodeLocation {
  uint16_t Segment = 0;
  uint16_t Offset = 0;
};

// The console's part of the exit sequence: close input, flush and close output. Returns true
// when the flush acted on a pending Ctrl-Break, which turns the ending into a user break.
class ExitFlush {
 public:
  virtual bool CloseConsoleFiles() = 0;

 protected:
  ~ExitFlush() = default;
};

inline constexpr uint8_t kStatusHeapExhausted = 203;
inline constexpr uint8_t kStatusUserBreak = 255;

class Runtime {
 public:
  explicit Runtime(Host& host) : host_(host) {}

  // Hooks the operating system's interrupt, which ends the run with status 255 and no report.
  void Start();
  void SetExitFlush(ExitFlush* flush) { flush_ = flush; }

  // A FrameBuffer from the heap; when none is left the run ends with status 203.
  FrameBuffer& TakeFrameBuffer(CodeLocation request);

  // Runs the exit sequence and ends the process with this status.
  [[noreturn]] void Exit(uint8_t status);
  // Ends the run on an error: "Runtime error NNN at SSSS:OOOO." on standard output, status NNN.
  [[noreturn]] void FatalExit(uint8_t number, CodeLocation location);

 private:
  [[noreturn]] void RunExitSequence(uint8_t status, const CodeLocation* report);
  static void OnInterrupt(void* runtime);

  Host& host_;
  ExitFlush* flush_ = nullptr;
  bool exiting_ = false;
};

}  // namespace endscreen
