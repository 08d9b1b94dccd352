// make-icon: the program's icon (hosts/common/Icon.h) at the size asked for, written as an RGB
// PNG.
//   make-icon PICTURE.bin PALETTE.bin SIZE OUT.png
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/common/Icon.h"

namespace {

// Asks for one byte more than size, so that a file that is too long differs from one that fits. A
// longer file is reported as size + 1 bytes, whatever its real length.
bool ReadExactly(const char* path, std::vector<unsigned char>& bytes, size_t size) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "make-icon: cannot open %s: %s\n", path, std::strerror(errno));
    return false;
  }
  bytes.assign(size + 1, 0);
  const size_t got = std::fread(bytes.data(), 1, size + 1, file);
  std::fclose(file);
  if (got != size) {
    std::fprintf(stderr, "make-icon: %s holds %zu bytes, not %zu\n", path, got, size);
    return false;
  }
  bytes.resize(size);
  return true;
}

bool WritePng(const char* path, const std::vector<unsigned char>& rgb, int size) {
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "make-icon: cannot create %s: %s\n", path, std::strerror(errno));
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  // libpng reports an error by jumping back to this setjmp, so a failure in a later png_ call also
  // lands in this branch. The null test comes first because png_jmpbuf needs a live png.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    std::fprintf(stderr, "make-icon: cannot write %s\n", path);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y) {
    // Rows are packed with no padding, three bytes to a pixel: at size 16, row 2 starts at byte
    // 96.
    png_write_row(png, rgb.data() + static_cast<size_t>(y) * size * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing writes out what stdio still buffers, so a full disk may show up only here.
  if (std::fclose(file) != 0) {
    std::fprintf(stderr, "make-icon: cannot write %s\n", path);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: make-icon PICTURE.bin PALETTE.bin SIZE OUT.png\n", stderr);
    return 2;
  }
  char* end = nullptr;
  const long size = std::strtol(argv[3], &end, 10);
  // An empty argument, trailing text as in "64x" and numbers out of range are all refused. A
  // number too large for long comes back as the type's limit and fails the range test too. The
  // range also keeps the casts to int below lossless.
  if (*argv[3] == '\0' || *end != '\0' || size < 16 || size > 1024) {
    std::fprintf(stderr, "make-icon: the size is 16 to 1024 pixels, not %s\n", argv[3]);
    return 2;
  }
  std::vector<unsigned char> picture;
  std::vector<unsigned char> palette;
  if (!ReadExactly(argv[1], picture,
                   endscreen::kIconPictureColumns * endscreen::kIconPictureRows) ||
      !ReadExactly(argv[2], palette, 768)) {
    // Status 1 means a file could not be read or written, status 2 a wrong command line.
    return 1;
  }
  std::vector<unsigned char> rgb(endscreen::IconPixelBytes(static_cast<int>(size)));
  endscreen::MakeIconPixels(picture.data(), palette.data(), static_cast<int>(size), rgb.data());
  return WritePng(argv[4], rgb, static_cast<int>(size)) ? 0 : 1;
}
