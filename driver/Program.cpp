#include "driver/Program.h"

namespace endscreen {

void Program::Run() {
  // Start-up: the runtime, the console, the video services, then the picture copy, which is
  // therefore the first heap block and is taken while the display is still in text mode.
  runtime_.Start();
  runtime_.SetExitFlush(&console_);
  console_.Start();
  video_.InitVideoServices();
  LoadPicture(runtime_, frame_, *artwork_.Picture);

  // Set-up: graphics, the two work buffers, and the palette loaded behind a blanked display so
  // that the first frame anyone sees is complete and in its own colours.
  video_.EnterGraphicsMode();
  frame_.TargetBuffer = &runtime_.TakeFrameBuffer(kTargetBufferRequest);
  frame_.SourceBuffer = &runtime_.TakeFrameBuffer(kSourceBufferRequest);
  video_.BlankDisplay();
  video_.WorkPalette = *artwork_.Colours;
  video_.LoadPaletteBlock(0, kPaletteEntries, video_.WorkPalette.Bytes);
  frame_.Screen = &host_.DisplayFrame();
  frame_.RowPhaseStep = 10;
  frame_.ColumnPhaseStep = 12;
  pipeline_.RenderFrame();
  video_.UnblankDisplay();

  // The display loop: the key test follows the frame, so one more frame is always drawn.
  do {
    pipeline_.RenderFrame();
  } while (!console_.KeyWaiting());

  // The keyboard flush takes the key that ended the loop and everything typed before it.
  while (console_.KeyWaiting()) console_.TakeKeyCode();

  // The closing run: each frame starts from the previous frame's row-shifted image, so the
  // picture tears apart. The keyboard is not read.
  frame_.PictureSource = frame_.SourceBuffer;
  closing_frame_ = 1;
  for (;;) {
    pipeline_.RenderFrame();
    if (closing_frame_ == kClosingFrames) break;
    ++closing_frame_;
  }

  ShowCredits();
  runtime_.Exit(0);
}

}  // namespace endscreen
