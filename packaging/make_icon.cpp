// make-icon: the program's icon, a square from the middle of the built-in picture, resampled by
// area to the size asked for and written as an RGB PNG.
//   make-icon PICTURE.bin PALETTE.bin SIZE OUT.png
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kSquare = kHeight;  // the middle 200x200 of the 320x200 picture
constexpr int kSquareLeft = (kWidth - kSquare) / 2;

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

// One channel of the square resampled to size x size: each icon pixel is the mean of the picture
// area it covers, counted in parts of a picture pixel, so it works for shrinking and growing alike.
std::vector<unsigned char> Resample(const std::vector<double>& square, int size) {
  std::vector<unsigned char> out(static_cast<size_t>(size) * size * 3);
  const double step = static_cast<double>(kSquare) / size;
  for (int y = 0; y < size; ++y) {
    const double top = y * step;
    const double bottom = top + step;
    for (int x = 0; x < size; ++x) {
      const double left = x * step;
      const double right = left + step;
      double sum[3] = {0, 0, 0};
      for (int sy = static_cast<int>(top); sy < kSquare && sy < bottom; ++sy) {
        const double cover_y = std::min<double>(sy + 1, bottom) - std::max<double>(sy, top);
        for (int sx = static_cast<int>(left); sx < kSquare && sx < right; ++sx) {
          const double cover =
              cover_y * (std::min<double>(sx + 1, right) - std::max<double>(sx, left));
          for (int c = 0; c < 3; ++c)
            sum[c] += cover * square[(static_cast<size_t>(sy) * kSquare + sx) * 3 + c];
        }
      }
      for (int c = 0; c < 3; ++c) {
        const double value = sum[c] / (step * step);
        out[(static_cast<size_t>(y) * size + x) * 3 + c] =
            static_cast<unsigned char>(std::clamp(value + 0.5, 0.0, 255.0));
      }
    }
  }
  return out;
}

bool WritePng(const char* path, const std::vector<unsigned char>& rgb, int size) {
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "make-icon: cannot create %s: %s\n", path, std::strerror(errno));
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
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
    png_write_row(png, rgb.data() + static_cast<size_t>(y) * size * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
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
  if (*argv[3] == '\0' || *end != '\0' || size < 16 || size > 1024) {
    std::fprintf(stderr, "make-icon: the size is 16 to 1024 pixels, not %s\n", argv[3]);
    return 2;
  }
  std::vector<unsigned char> picture;
  std::vector<unsigned char> palette;
  if (!ReadExactly(argv[1], picture, kWidth * kHeight) || !ReadExactly(argv[2], palette, 768)) {
    return 1;
  }
  // The palette's entries are the VGA's six bits a channel; 63 is full brightness.
  std::vector<double> square(static_cast<size_t>(kSquare) * kSquare * 3);
  for (int y = 0; y < kSquare; ++y) {
    for (int x = 0; x < kSquare; ++x) {
      const unsigned char index = picture[static_cast<size_t>(y) * kWidth + kSquareLeft + x];
      for (int c = 0; c < 3; ++c) {
        square[(static_cast<size_t>(y) * kSquare + x) * 3 + c] =
            (palette[index * 3 + c] & 63) * 255.0 / 63.0;
      }
    }
  }
  return WritePng(argv[4], Resample(square, static_cast<int>(size)), static_cast<int>(size)) ? 0
                                                                                             : 1;
}
