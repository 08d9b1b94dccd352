#!/usr/bin/env python3
"""How many pixels of the text screen the window shows differ from the expected one:
    text_shown.py SHOWN.ppm EXPECTED.ppm X Y WIDTH HEIGHT
SHOWN is a screenshot of the window, EXPECTED the 720x400 text screen as the shared raster draws
it, X Y WIDTH HEIGHT the 4:3 picture's area in the window. Each expected pixel is compared with the
first window pixel the host maps it to (the host shows output pixel o of a picture spread over
`target` pixels as source pixel o * source // target), so no resampling blurs the comparison."""
import sys


def read_ppm(path):
    with open(path, 'rb') as image:
        data = image.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b'#':
            at = data.index(b'\n', at)
            continue
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    if fields[0] != b'P6' or fields[3] != b'255':
        sys.exit(f'{path}: not an 8-bit PPM image')
    return int(fields[1]), int(fields[2]), data[at + 1:]


def main():
    shown_width, shown_height, shown = read_ppm(sys.argv[1])
    width, height, expected = read_ppm(sys.argv[2])
    x0, y0, area_width, area_height = (int(value) for value in sys.argv[3:7])
    if x0 + area_width > shown_width or y0 + area_height > shown_height:
        sys.exit('the picture area lies outside the screenshot')
    differing = 0
    for y in range(height):
        row = (y0 + (y * area_height + height - 1) // height) * shown_width
        for x in range(width):
            at = (row + x0 + (x * area_width + width - 1) // width) * 3
            wanted = (y * width + x) * 3
            if shown[at:at + 3] != expected[wanted:wanted + 3]:
                differing += 1
    print(differing)


main()
