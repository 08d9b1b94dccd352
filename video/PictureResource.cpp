/*
 * Gives drawing a working copy of the picture, so that the caller's original is only read.
 */
#include "video/PictureResource.h"

#include "wave/FramePipeline.h"

namespace endscreen {

void LoadPicture(Runtime& runtime, FrameState& frame, const FrameBuffer& picture) {
  FrameBuffer& copy = runtime.TakeFrameBuffer(kPictureCopyRequest);
  frame.PictureSource = &copy;
  CopyBuffer(picture, copy);
}

}  // namespace endscreen
