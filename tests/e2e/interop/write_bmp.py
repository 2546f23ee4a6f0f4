# Writes an 8-bit palette picture with Pillow: BMP or PNG, chosen by the
# output name's extension. Its palette has COLOURS distinct entries (red =
# the index), so a tool that merges equal colours cannot move an index.
# Usage: write_bmp.py OUT WIDTH HEIGHT COLOURS "HEX INDICES, TOP ROW FIRST"
import sys

from PIL import Image


def palette(colours):
    rgb = []
    for i in range(colours):
        rgb += [i, (37 * i + 11) & 255, 255 - i]
    return rgb


def main():
    out, width, height, colours, text = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
    indices = bytes.fromhex(text)
    if len(indices) != width * height or max(indices) >= colours:
        sys.exit("write_bmp.py: %d indices below %d wanted for %dx%d" % (len(indices), colours, width, height))
    picture = Image.new("P", (width, height))
    picture.putpalette(palette(colours))
    picture.putdata(list(indices))
    picture.save(out)


main()
