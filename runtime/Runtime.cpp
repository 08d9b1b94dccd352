/*
 * Brings every ending of the run into one sequence: Exit enters it without a location, FatalExit
 * with one, and the interrupt hook and a failed buffer request come in through those two. The
 * console is flushed first, because that can change the status to 255 and drop the report. Then
 * the hooks are removed, a remaining report is written and the process ends.
 */
#include "runtime/Runtime.h"

namespace endscreen {

void Runtime::Start() { host_.HookInterrupt({&Runtime::OnInterrupt, this}); }

void Runtime::OnInterrupt(void* runtime) { static_cast<Runtime*>(runtime)->Exit(kStatusUserBreak); }

FrameBuffer& Runtime::TakeFrameBuffer(CodeLocation request) {
  void* block = host_.AllocateMemory(sizeof(FrameBuffer));
  if (block == nullptr) FatalExit(kStatusHeapExhausted, request);
  return *static_cast<FrameBuffer*>(block);
}

void Runtime::Exit(uint8_t status) { RunExitSequence(status, nullptr); }

void Runtime::FatalExit(uint8_t number, CodeLocation location) {
  RunExitSequence(number, &location);
}

namespace {

char HexDigit(unsigned value) { return "0123456789ABCDEF"[value & 0xF]; }

void PutHex(char* out, uint16_t value) {
  // Highest digit first: the shifts are 12, 8, 4 and 0, and HexDigit masks off the higher bits.
  for (int i = 0; i < 4; ++i) out[i] = HexDigit(value >> (12 - 4 * i));
}

}  // namespace

void Runtime::RunExitSequence(uint8_t status, const CodeLocation* report) {
  // An interrupt that arrives while the sequence runs must not start it again.
  if (exiting_) host_.EndProcess(status);
  exiting_ = true;
  if (flush_ != nullptr && flush_->CloseConsoleFiles()) {
    status = kStatusUserBreak;
    report = nullptr;
  }
  host_.HookInterrupt({});
  host_.HookBreak({});
  if (report != nullptr) {
    char line[] = "Runtime error 000 at 0000:0000.\r\n";
    line[14] = static_cast<char>('0' + status / 100);
    line[15] = static_cast<char>('0' + status / 10 % 10);
    line[16] = static_cast<char>('0' + status % 10);
    PutHex(line + 21, report->Segment);
    PutHex(line + 26, report->Offset);
    host_.WriteStandardOutput(line, sizeof(line) - 1);
  }
  host_.EndProcess(status);
  __builtin_unreachable();  // the host's end of the process does not return
}

}  // namespace endscreen
