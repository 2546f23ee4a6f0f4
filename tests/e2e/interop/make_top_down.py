# Turns an uncompressed 8-bit BMP that is stored bottom row first into one
# stored top row first, in place: the height field becomes negative and the
# rows are put in reverse order. Header and palette stay as the tool wrote them.
# Usage: make_top_down.py FILE
import struct
import sys


def main():
    path = sys.argv[1]
    data = bytearray(open(path, "rb").read())
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits, compression = struct.unpack_from("<HI", data, 28)
    stride = (width + 3) // 4 * 4
    if bits != 8 or compression != 0 or height <= 0 or len(data) != offset + height * stride:
        sys.exit("make_top_down.py: %s is not a bottom-up 8-bit bitmap whose rows end the file" % path)
    rows = [data[offset + r * stride : offset + (r + 1) * stride] for r in range(height)]
    struct.pack_into("<i", data, 22, -height)
    data[offset:] = b"".join(reversed(rows))
    open(path, "wb").write(bytes(data))


main()
