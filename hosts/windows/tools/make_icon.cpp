// make-windows-icon: the program's icon, cut from the built-in picture at build time.
//
// Usage: make-windows-icon PICTURE PALETTE ICON_OUT
//
// The program's icon (hosts/common/Icon.h) at each of the sizes Windows asks for (the title bar,
// the taskbar, Explorer's views), as 32-bit images in one .ico file. Written here rather than with
// an image library: the format is a short header and uncompressed bitmaps, and the build machine
// of a cross build needs nothing but a compiler.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "hosts/common/Icon.h"

namespace {

constexpr int kColumns = endscreen::kIconPictureColumns, kRows = endscreen::kIconPictureRows;
constexpr int kSizes[] = {16, 24, 32, 48, 64};

void Put16(std::vector<uint8_t>& out, unsigned value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// One image: a bitmap header (twice the height: the colours, then the transparency mask), the
// rows bottom-up in blue, green, red, alpha, then the mask (all opaque).
std::vector<uint8_t> Image(const std::vector<uint8_t>& picture, const std::vector<uint8_t>& palette,
                           int size) {
  std::vector<uint8_t> out;
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(size));
  Put32(out, static_cast<uint32_t>(size * 2));
  Put16(out, 1);
  Put16(out, 32);
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  std::vector<uint8_t> rgb(endscreen::IconPixelBytes(size));
  endscreen::MakeIconPixels(picture.data(), palette.data(), size, rgb.data());
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const uint8_t* pixel = &rgb[(static_cast<size_t>(y) * size + x) * 3];
      out.push_back(pixel[2]);
      out.push_back(pixel[1]);
      out.push_back(pixel[0]);
      out.push_back(0xFF);
    }
  }
  const int mask_row = (size + 31) / 32 * 4;
  out.insert(out.end(), static_cast<size_t>(mask_row * size), 0);
  return out;
}

std::vector<uint8_t> ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make-windows-icon PICTURE PALETTE ICON_OUT\n");
    return 2;
  }
  const std::vector<uint8_t> picture = ReadAll(argv[1]), palette = ReadAll(argv[2]);
  if (picture.size() != size_t{kColumns} * kRows || palette.size() != 768) {
    std::fprintf(stderr, "make-windows-icon: %s or %s has the wrong size\n", argv[1], argv[2]);
    return 1;
  }
  constexpr int kCount = sizeof kSizes / sizeof kSizes[0];
  std::vector<uint8_t> directory, images;
  Put16(directory, 0);
  Put16(directory, 1);  // an icon
  Put16(directory, kCount);
  uint32_t offset = 6 + 16 * kCount;
  for (int size : kSizes) {
    const std::vector<uint8_t> image = Image(picture, palette, size);
    directory.push_back(static_cast<uint8_t>(size));
    directory.push_back(static_cast<uint8_t>(size));
    directory.push_back(0);  // no colour table
    directory.push_back(0);
    Put16(directory, 1);
    Put16(directory, 32);
    Put32(directory, static_cast<uint32_t>(image.size()));
    Put32(directory, offset);
    offset += static_cast<uint32_t>(image.size());
    images.insert(images.end(), image.begin(), image.end());
  }
  std::ofstream out(argv[3], std::ios::binary);
  out.write(reinterpret_cast<const char*>(directory.data()),
            static_cast<std::streamsize>(directory.size()));
  out.write(reinterpret_cast<const char*>(images.data()),
            static_cast<std::streamsize>(images.size()));
  if (!out) {
    std::fprintf(stderr, "make-windows-icon: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
