# Prints what Pillow reads from PNG files, one block per file: size, mode,
# and the pixels row by row, top row first, each as RRGGBBAA in hexadecimal.
# Usage: describe_png.py FILE...
import sys

from PIL import Image


def main():
    for path in sys.argv[1:]:
        picture = Image.open(path)
        picture.load()
        width = picture.size[0]
        print("file %s" % path)
        print("size %d %d" % picture.size)
        print("mode %s" % picture.mode)
        pixels = list(picture.convert("RGBA").getdata())
        for r in range(picture.size[1]):
            row = pixels[r * width : (r + 1) * width]
            print("row " + " ".join("%02X%02X%02X%02X" % p for p in row))


main()
