#!/usr/bin/env python3
"""What a screenshot of the end screen's window shows, against what it should show.

  window_picture.py sharp PALETTE SHOT WIDTH HEIGHT
      pixels that are neither a colour of PALETTE (768 bytes of 6-bit DAC values) nor black
  window_picture.py frame PALETTE FRAME SHOT WIDTH HEIGHT
      320x200 pixels of FRAME (palette indices) whose colour differs from the window's pixel at
      that pixel's centre in the 4:3 picture
  window_picture.py text EXPECTED SHOT WIDTH HEIGHT
      the same for a 720x400 text screen, EXPECTED as 8-bit RGB

SHOT is the window's client area as 8-bit RGB (import -window ID -depth 8 rgb:SHOT). Prints one
number, and the picture's area in the window."""
import sys


def dac(v):
    return ((v & 63) * 255 + 31) // 63


def fit_four_by_three(width, height):
    # As the host places the picture: the largest 4:3 area, centred.
    if width * 3 >= height * 4:
        h = height
        w = min(width, (height * 4 + 1) // 3)
    else:
        w = width
        h = min(height, (width * 3 + 2) // 4)
    return (width - w) // 2, (height - h) // 2, w, h


def read(path):
    with open(path, "rb") as f:
        return f.read()


def colours(palette):
    return [(dac(palette[i * 3]), dac(palette[i * 3 + 1]), dac(palette[i * 3 + 2])) for i in range(256)]


def compare(expected, columns, rows, shot, width, height):
    x0, y0, w, h = fit_four_by_three(width, height)
    differing = 0
    for y in range(rows):
        sy = y0 + (2 * y + 1) * h // (2 * rows)
        for x in range(columns):
            sx = x0 + (2 * x + 1) * w // (2 * columns)
            at = (sy * width + sx) * 3
            if tuple(shot[at:at + 3]) != expected(x, y):
                differing += 1
    return differing, (x0, y0, w, h)


def main(argv):
    what = argv[1]
    if what == "sharp":
        palette, shot, width, height = read(argv[2]), read(argv[3]), int(argv[4]), int(argv[5])
        allowed = set(colours(palette)) | {(0, 0, 0)}
        seen = {}
        for i in range(0, width * height * 3, 3):
            pixel = shot[i:i + 3]
            seen[pixel] = seen.get(pixel, 0) + 1
        foreign = sum(n for pixel, n in seen.items() if tuple(pixel) not in allowed)
        print(foreign, *fit_four_by_three(width, height))
    elif what == "frame":
        palette, frame = colours(read(argv[2])), read(argv[3])
        shot, width, height = read(argv[4]), int(argv[5]), int(argv[6])
        differing, area = compare(lambda x, y: palette[frame[y * 320 + x]], 320, 200, shot, width,
                                  height)
        print(differing, *area)
    elif what == "text":
        expected, shot, width, height = read(argv[2]), read(argv[3]), int(argv[4]), int(argv[5])
        differing, area = compare(lambda x, y: tuple(expected[(y * 720 + x) * 3:(y * 720 + x) * 3 + 3]),
                                  720, 400, shot, width, height)
        print(differing, *area)
    else:
        sys.exit("unknown check " + what)


if __name__ == "__main__":
    main(sys.argv)
