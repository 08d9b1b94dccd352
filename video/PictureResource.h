// The built-in artwork: a 320x200 picture of palette indices and the palette that colours it,
// and the working copy of the picture that every frame starts from.
#pragma once

#include "runtime/Runtime.h"
#include "wave/FrameBuffer.h"
#include "wave/FrameState.h"

namespace endscreen {

// The built-in picture with its palette directly after it, generated at build time from the
// artwork's source in assets/.
struct StoredArtwork {
  FrameBuffer Picture;
  Palette Colours;
};
extern const StoredArtwork BuiltInArtwork;

inline constexpr const FrameBuffer& StoredPicture = BuiltInArtwork.Picture;
inline constexpr const Palette& StoredPalette = BuiltInArtwork.Colours;

// The picture the program shows: the built-in one, or another for tests.
struct Artwork {
  const FrameBuffer* Picture = &StoredPicture;
  const Palette* Colours = &StoredPalette;
};

inline constexpr CodeLocation kPictureCopyRequest{0x0001, 0x0027};

// Takes the first heap block, publishes it as PictureSource and copies the picture into it.
void LoadPicture(Runtime& runtime, FrameState& frame, const FrameBuffer& picture);

}  // namespace endscreen
