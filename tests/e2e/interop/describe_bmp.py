# Prints what Pillow reads from palette bitmaps, one block per file: size,
# mode, palette length, the raw header fields that place the rows, chosen
# palette entries as RRGGBB, and the pixel indices row by row, top row first.
# Usage: describe_bmp.py ENTRIES FILE...   (ENTRIES: "0,120,255" or "-")
import struct
import sys

from PIL import Image


def main():
    entries = [] if sys.argv[1] == "-" else [int(e) for e in sys.argv[1].split(",")]
    for path in sys.argv[2:]:
        raw = open(path, "rb").read(34)
        offset = struct.unpack_from("<I", raw, 10)[0]
        height = struct.unpack_from("<i", raw, 22)[0]
        bits, compression = struct.unpack_from("<HI", raw, 28)
        picture = Image.open(path)
        picture.load()
        width = picture.size[0]
        rgb = picture.getpalette() or []
        print("file %s" % path)
        print("size %d %d" % picture.size)
        print("mode %s" % picture.mode)
        print("colours %d" % (len(rgb) // 3))
        print("header offset %d height %d bits %d compression %d" % (offset, height, bits, compression))
        for e in entries:
            print("entry %d %02X%02X%02X" % (e, rgb[3 * e], rgb[3 * e + 1], rgb[3 * e + 2]))
        pixels = list(picture.getdata())
        for r in range(picture.size[1]):
            print("row " + " ".join("%02X" % p for p in pixels[r * width : (r + 1) * width]))


main()
