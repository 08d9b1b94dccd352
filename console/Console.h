// The console facility: the keyboard through the BIOS, the Ctrl-Break hook and its pending flag,
// the switch to 80x25 colour text, and line output straight to the text screen.
#pragma once

#include <stdint.h>

#include "bios/SoftwareInterrupt.h"
#include "host/Host.h"
#include "runtime/Runtime.h"

namespace endscreen {

class Console final : public ExitFlush {
 public:
  Console(Host& host, SoftwareInterrupt& bios, Runtime& runtime)
      : host_(host), bios_(bios), runtime_(runtime) {}

  // Takes over console input and output, records the attribute at the cursor (blink bit
  // cleared) and installs the Ctrl-Break hook.
  void Start();

  // True when a key code can be taken; never waits.
  bool KeyWaiting();
  // The next key code: ASCII; for an extended key 0 and then its scan code; 3 for Ctrl-Break.
  uint8_t TakeKeyCode();

  // Mode 3: 80x25 colour text, cleared, cursor at the top-left, the start-up attribute again.
  void EnterTextMode();
  // Writes the text and CR LF at the cursor, then acts on a pending Ctrl-Break.
  void ConsoleWriteLine(const char* text);
  // The pending output error; console writes never fail, so it stays 0.
  uint8_t OutputError() const { return 0; }

  uint8_t TextAttribute() const { return text_attribute_; }
  bool BreakPending() const { return break_pending_ != 0; }

  bool CloseConsoleFiles() override;

 private:
  static void OnBreak(void* console);
  void Write(const char* text);
  void WriteCharacter(uint8_t character, TextPosition& at);
  bool GraphicsModeOn();
  void ActOnBreak();
  bool DiscardBreakAndWriteCaret();

  Host& host_;
  SoftwareInterrupt& bios_;
  Runtime& runtime_;
  Registers registers_{};
  uint8_t start_attribute_ = 0;
  uint8_t text_attribute_ = 0;
  uint8_t pending_scan_code_ = 0;
  // Set asynchronously by the Ctrl-Break hook; read and cleared only by the synchronous steps.
  volatile uint8_t break_pending_ = 0;
  bool open_ = false;
};

}  // namespace endscreen
