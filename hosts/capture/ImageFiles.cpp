/*
 * Writes pictures as animated GIFs through giflib and as PNGs through libpng, with the bytes of
 * both going into a CheckedFile that is committed at the end or abandoned. GifWriter holds one
 * picture back so that equal successors can lengthen its delay, and then writes just the rectangle
 * that differs from what the viewer already shows. Its calls run Open, Add, Close. The PNG
 * functions prepare palette and rows first, then call EncodePng, which libpng may leave by a jump,
 * and let Finish settle the file.
 */
#include "hosts/capture/ImageFiles.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace endscreen {

namespace {

// A GIF colour table holds a power of two of entries, 2 to 256.
int TableSize(size_t colours) {
  // Doubles from 2 until the colours fit: 5 colours give 8, and 1 gives 2. The caller keeps the
  // count to 256 or fewer.
  int size = 2;
  while (size < static_cast<int>(colours)) size *= 2;
  return size;
}

// The added entries are value-initialised and no pixel refers to them. The size must not be below
// the number of colours, or resize would cut real ones off.
std::vector<Rgb> Padded(const std::vector<Rgb>& colours, int size) {
  std::vector<Rgb> padded(colours);
  padded.resize(size);
  return padded;
}

// giflib returns null for a count that is not a power of two, so the colours have to be padded
// first. The map has its own copy of the entries, and the caller frees it with GifFreeMapObject.
ColorMapObject* MakeColourMap(const std::vector<Rgb>& colours) {
  std::vector<GifColorType> entries(colours.size());
  for (size_t i = 0; i < colours.size(); ++i) {
    entries[i] = {colours[i].Red, colours[i].Green, colours[i].Blue};
  }
  return GifMakeMapObject(static_cast<int>(colours.size()), entries.data());
}

// Frames may number the same colours differently, so they are compared by colour and not by index.
// Pixels are looked up without a check: each index must lie within Colours.
std::vector<Rgb> RgbOf(const IndexedImage& image) {
  std::vector<Rgb> rgb(image.Pixels.size());
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = image.Colours[image.Pixels[i]];
  return rgb;
}

}  // namespace

// gif_ is still set when Close was not reached or did not get as far as closing. The file is
// abandoned first, because EGifCloseFile tries to write the trailer through WriteBytes before it
// frees giflib's state.
GifWriter::~GifWriter() {
  if (gif_ != nullptr) {
    file_.Abandon();
    int ignored = 0;
    EGifCloseFile(gif_, &ignored);
  }
}

// UserData is the writer given to EGifOpen, so a GifWriter must stay at the same address while its
// GIF is open. Any count other than length tells giflib that the write failed.
int GifWriter::WriteBytes(GifFileType* gif, const unsigned char* bytes, int length) {
  CheckedFile& file = static_cast<GifWriter*>(gif->UserData)->file_;
  return file.Write(bytes, static_cast<size_t>(length)) ? length : 0;
}

// Returns false so that callers can return its result directly. The reason is taken from the file
// before Abandon is called. gif_ is left alone, and the destructor frees it if it is still set.
bool GifWriter::Fail(const std::string& what, int gif_error) {
  // A failed write has its own reason, from the file; giflib only knows that it failed.
  if (!file_.Error().empty()) {
    error_ = file_.Error();
  } else {
    error_ = what + " " + path_;
    if (gif_error != 0) error_ += ": " + std::string(GifErrorString(gif_error));
  }
  file_.Abandon();
  return false;
}

bool GifWriter::Open(const std::string& path, int width, int height) {
  path_ = path;
  width_ = width;
  height_ = height;
  if (!file_.Open(path)) {
    error_ = file_.Error();
    return false;
  }
  int gif_error = 0;
  gif_ = EGifOpen(this, &GifWriter::WriteBytes, &gif_error);
  if (gif_ == nullptr) return Fail("cannot write", gif_error);
  // Selects GIF89a, the version that has the extension blocks used for looping, delays and
  // transparency. It has to be set before the screen descriptor, which writes the version.
  EGifSetGifVersion(gif_, true);
  return true;
}

// Nothing reaches the file for the newest picture until a different one arrives or Close is
// called. The same picture added with delays of 2 and 3 becomes one frame of 5.
bool GifWriter::Add(const IndexedImage& image, int delay_cs) {
  if (gif_ == nullptr) {
    error_ = "no GIF is open";
    return false;
  }
  // The size must match because the canvas comparison walks both pictures with the same offsets. A
  // GIF index is one byte, hence the limit of 256 colours.
  if (image.Width != width_ || image.Height != height_ || image.Colours.empty() ||
      image.Colours.size() > 256) {
    error_ = "a frame of " + std::to_string(image.Width) + "x" + std::to_string(image.Height) +
             " does not fit the GIF's " + std::to_string(width_) + "x" + std::to_string(height_);
    return false;
  }
  std::vector<Rgb> rgb = RgbOf(image);
  if (have_pending_ && rgb == pending_rgb_) {
    pending_delay_cs_ += delay_cs;
    return true;
  }
  if (have_pending_ && !WritePending()) return false;
  pending_ = image;
  pending_rgb_ = std::move(rgb);
  pending_delay_cs_ = delay_cs;
  have_pending_ = true;
  return true;
}

bool GifWriter::WritePending() {
  // Cleared before anything is written, so that Close does not try the same frame again after a
  // failure.
  have_pending_ = false;
  const IndexedImage& image = pending_;
  int table_size = TableSize(image.Colours.size());
  if (frames_ == 0) {
    // The first frame's colours become the file's own table; later frames in other colours carry
    // a table of their own.
    global_colours_ = Padded(image.Colours, table_size);
    ColorMapObject* map = MakeColourMap(global_colours_);
    const int status = EGifPutScreenDesc(gif_, width_, height_, 8, 0, map);
    GifFreeMapObject(map);
    if (status != GIF_OK) return Fail("cannot write", gif_->Error);
    // Loop for ever: the application extension that viewers read the repeat count from.
    const uint8_t loop[3] = {1, 0, 0};
    // This block belongs between the screen descriptor and the first image, so it is written with
    // the first frame and not repeated.
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") != GIF_OK ||
        EGifPutExtensionBlock(gif_, 3, loop) != GIF_OK || EGifPutExtensionTrailer(gif_) != GIF_OK) {
      return Fail("cannot write", gif_->Error);
    }
    // canvas_ holds what a viewer has on screen. Its starting colour has no effect, since the
    // first frame is drawn whole and without transparency.
    canvas_.assign(pending_rgb_.size(), Rgb{});
  }

  // The rectangle that changed; the first frame draws the whole picture.
  int left = 0;
  int top = 0;
  int right = width_ - 1;
  int bottom = height_ - 1;
  // The box starts inside out, so the first changed pixel sets all four sides. Changes at (3,2)
  // and (7,5) give left 3, top 2, right 7 and bottom 5, a box of 5 by 4 as the bounds are
  // inclusive.
  if (frames_ > 0) {
    left = width_;
    top = height_;
    right = -1;
    bottom = -1;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const size_t p = static_cast<size_t>(y) * width_ + x;
        if (pending_rgb_[p] == canvas_[p]) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    if (right < 0) left = right = top = bottom = 0;  // unchanged: one pixel, rewritten as it is
  }
  const int box_width = right - left + 1;
  const int box_height = bottom - top + 1;

  // Unchanged pixels can be left transparent when the frame leaves an index of its table unused.
  int transparent = NO_TRANSPARENT_COLOR;
  if (frames_ > 0) {
    std::vector<bool> used(256, false);
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x)
        used[image.Pixels[static_cast<size_t>(y) * width_ + x]] = true;
    }
    // Takes the lowest index that no pixel in the box uses, and padding entries qualify: with 5
    // colours in a table of 8 and indices 0 to 4 in use, it is 5.
    for (int i = 0; i < table_size && transparent == NO_TRANSPARENT_COLOR; ++i) {
      if (!used[i]) transparent = i;
    }
    // A full table is doubled to gain a free index: 4 of 4 used gives index 4 in a table of 8. At
    // 256 there is no room to grow, so every pixel in the box is written with its own colour.
    if (transparent == NO_TRANSPARENT_COLOR && table_size < 256) {
      transparent = table_size;
      table_size *= 2;
    }
  }
  // Padded again from the picture's colours, since the table may just have doubled. A doubled
  // table no longer equals a global one of the former size, so it is written as a local table.
  const std::vector<Rgb> colours = Padded(image.Colours, table_size);

  GraphicsControlBlock control{};
  // Leaving the frame on screen is what makes the partial box and the transparent pixels work:
  // both rely on the earlier picture showing through.
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  // The delay field has 16 bits, so a merged delay above 65535 centiseconds is held at that value,
  // about 655 seconds.
  control.DelayTime = std::clamp(pending_delay_cs_, 0, 65535);
  control.TransparentColor = transparent;
  GifByteType extension[4];
  const size_t extension_length = EGifGCBToExtension(&control, extension);
  // The control block applies to the image that follows it, so it must come before the image
  // descriptor.
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extension_length),
                       extension) != GIF_OK) {
    return Fail("cannot write", gif_->Error);
  }
  // A null map makes the image use the file's global table, which saves repeating up to 768 bytes
  // for a frame in the same colours.
  ColorMapObject* local = colours == global_colours_ ? nullptr : MakeColourMap(colours);
  const int status = EGifPutImageDesc(gif_, left, top, box_width, box_height, false, local);
  if (local != nullptr) GifFreeMapObject(local);
  if (status != GIF_OK) return Fail("cannot write", gif_->Error);

  std::vector<GifPixelType> line(box_width);
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const size_t p = static_cast<size_t>(y) * width_ + x;
      // Without a transparent index, unchanged pixels are written out as they are. The result on
      // screen is the same but usually compresses less well.
      const bool same = transparent != NO_TRANSPARENT_COLOR && pending_rgb_[p] == canvas_[p];
      line[x - left] = same ? static_cast<GifPixelType>(transparent) : image.Pixels[p];
    }
    if (EGifPutLine(gif_, line.data(), box_width) != GIF_OK) {
      return Fail("cannot write", gif_->Error);
    }
  }
  // The whole picture becomes the canvas, not just the box: outside it, and under transparent
  // pixels, the colours were equal already.
  canvas_ = pending_rgb_;
  ++frames_;
  return true;
}

// Closing a writer with no GIF open succeeds, so a second call after a success does no harm. With
// no frame written it fails and leaves gif_ set, and the destructor then abandons the file.
bool GifWriter::Close() {
  if (gif_ == nullptr) return true;
  if (have_pending_ && !WritePending()) return false;
  if (frames_ == 0) {
    error_ = "a GIF needs a frame at least: " + path_;
    return false;
  }
  int gif_error = 0;
  // giflib writes the trailer here, so the commit has to wait until this has succeeded. The
  // pointer is cleared whatever the status, which keeps the destructor from closing it again.
  const int status = EGifCloseFile(gif_, &gif_error);
  gif_ = nullptr;
  if (status != GIF_OK) return Fail("cannot finish", gif_error);
  if (!file_.Commit()) {
    error_ = file_.Error();
    return false;
  }
  return true;
}

namespace {

// png_error does not return: it reaches QuietPngError, which jumps back to the setjmp in
// EncodePng. The reason for the failed write stays in the file, where Finish picks it up.
void WritePngBytes(png_structp png, png_bytep bytes, png_size_t length) {
  if (!static_cast<CheckedFile*>(png_get_io_ptr(png))->Write(bytes, length)) {
    png_error(png, "write failed");
  }
}

// An empty function rather than null, because libpng replaces a null one with its own flush, which
// treats the io pointer as a FILE*.
void FlushPng(png_structp) {}

// libpng reports its own faults through this rather than on standard error: the caller says
// what failed in one line.
void QuietPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietPngWarning(png_structp, png_const_charp) {}

// The part of writing a PNG that libpng may leave by longjmp: it holds no C++ object, so
// nothing is skipped over when it does.
// The rows as a PNG of palette indices (with palette) or, without one, of red, green, blue.
bool EncodePng(CheckedFile* file, int width, int height, png_color* palette, int colours,
               png_bytep* rows) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietPngError, QuietPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // A libpng error in the calls below comes back here with a nonzero value and takes the same way
  // out as a failed info struct. png and info are not changed after the setjmp, so both are still
  // valid for the cleanup.
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, file, WritePngBytes, FlushPng);
  // Both kinds use 8 bits a sample: one byte a pixel with a palette, three without. The rows
  // passed in must be laid out to match.
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               palette != nullptr ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette != nullptr) png_set_PLTE(png, info, palette, colours);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The file committed after a successful encoding, or abandoned.
bool Finish(CheckedFile& file, bool encoded, std::string& error) {
  // The file's own error is preferred, as it says why a write failed; the general message is for
  // faults inside libpng. Either text is copied before the file is abandoned.
  if (!encoded) {
    error = file.Error().empty() ? "cannot encode PNG " + file.Path() : file.Error();
    file.Abandon();
    return false;
  }
  if (!file.Commit()) {
    error = file.Error();
    return false;
  }
  return true;
}

}  // namespace

// The palette and row vectors live here, outside EncodePng, so that a jump out of libpng does not
// pass over their destructors. Both must stay alive until the encoding ends, as libpng is given
// pointers into them.
bool WritePng(CheckedFile& file, const IndexedImage& image, std::string& error) {
  std::vector<png_color> palette(image.Colours.size());
  for (size_t i = 0; i < palette.size(); ++i) {
    palette[i] = {image.Colours[i].Red, image.Colours[i].Green, image.Colours[i].Blue};
  }
  std::vector<png_bytep> rows(image.Height);
  for (int y = 0; y < image.Height; ++y) {
    // libpng takes the rows as writable, but only reads them.
    rows[y] = const_cast<png_bytep>(&image.Pixels[static_cast<size_t>(y) * image.Width]);
  }
  return Finish(file,
                EncodePng(&file, image.Width, image.Height, palette.data(),
                          static_cast<int>(palette.size()), rows.data()),
                error);
}

// A pixel carries red, green and blue in its low 24 bits, and the casts keep one byte of each
// shift: 0x336699 becomes 0x33, 0x66, 0x99. Bits above those 24 are dropped.
bool WritePng(CheckedFile& file, const RgbImage& image, std::string& error) {
  std::vector<png_byte> bytes(image.Pixels.size() * 3);
  for (size_t i = 0; i < image.Pixels.size(); ++i) {
    bytes[3 * i] = static_cast<png_byte>(image.Pixels[i] >> 16);
    bytes[3 * i + 1] = static_cast<png_byte>(image.Pixels[i] >> 8);
    bytes[3 * i + 2] = static_cast<png_byte>(image.Pixels[i]);
  }
  std::vector<png_bytep> rows(image.Height);
  // A row is Width * 3 bytes long: at a width of 320, row 2 starts at byte 1920.
  for (int y = 0; y < image.Height; ++y) rows[y] = &bytes[static_cast<size_t>(y) * image.Width * 3];
  return Finish(file, EncodePng(&file, image.Width, image.Height, nullptr, 0, rows.data()), error);
}

// The file lives for this one call: the overload taking a CheckedFile commits or abandons it
// before it goes out of scope.
bool WritePng(const std::string& path, const RgbImage& image, std::string& error) {
  CheckedFile file;
  if (!file.Open(path)) {
    error = file.Error();
    return false;
  }
  return WritePng(file, image, error);
}

bool WritePng(const std::string& path, const IndexedImage& image, std::string& error) {
  CheckedFile file;
  if (!file.Open(path)) {
    error = file.Error();
    return false;
  }
  return WritePng(file, image, error);
}

}  // namespace endscreen
