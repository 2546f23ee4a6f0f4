#!/usr/bin/python3
"""Renders one frame of an SLP file and its mask to PNG for the documentation.

Runs pixform /E<n> on the SLP file in a scratch folder, then scales the image
bitmap and the mask bitmap it wrote (each drawn with its own palette, as an
image editor shows them) into docs/images/. Needs Debian's Python with Pillow:

    /usr/bin/python3 docs/render_frame.py build/release/pixform [SLP] [--frame N]

Without an SLP argument it takes the first samples/*.SLP; when there is none,
it writes a small demonstration sprite of its own (SLP00001.SLP) and uses that.
"""

import argparse
import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# The demonstration sprite, top row first: "." transparent, "s" shadow,
# digits a player colour byte, letters an opaque palette index.
DEMO_GRID = [
    ".K.......",
    ".K2345...",
    ".K234554.",
    ".K2345...",
    ".K.......",
    ".........",
    ".K.......",
    "WKV......",
    "WVWVssss.",
]
DEMO_COLOURS = {"K": 69, "W": 115, "V": 117}  # brown pole, two stone greys
DEMO_CENTER = (1, 8)
EMPTY_ROW = -32768


def encode_demo_row(row):
    """Outline paddings and draw commands of one grid row."""
    visible = [i for i, ch in enumerate(row) if ch != "."]
    if not visible:
        return EMPTY_ROW, EMPTY_ROW, b""
    first, last = visible[0], visible[-1]
    out = bytearray()
    k = first
    while k <= last:
        ch = row[k]
        n = 1
        while k + n <= last and row[k + n] == ch:
            n += 1
        if ch == ".":
            out.append((n << 2) | 0x01)  # small skip
        elif ch == "s":
            out.append((n << 4) | 0x0B)  # shadow run, count in the high nibble
        elif ch.isdigit():
            out += bytes([(n << 4) | 0x0A, int(ch)])  # player fill
        else:
            out += bytes([(n << 4) | 0x07, DEMO_COLOURS[ch]])  # fill
        k += n
    out.append(0x0F)  # end of row
    return first, len(row) - 1 - last, bytes(out)


def write_demo_slp(path):
    width, height = len(DEMO_GRID[0]), len(DEMO_GRID)
    rows = [encode_demo_row(r) for r in DEMO_GRID]
    block = 64  # one frame: header (32) and one frame record (32) come first
    outline_at = block
    commands_at = outline_at + 4 * height
    data_at = commands_at + 4 * height
    outline = b"".join(struct.pack("<hh", left, right) for left, right, _ in rows)
    offsets, data = b"", b""
    for _, _, cmds in rows:
        offsets += struct.pack("<i", data_at + len(data))
        data += cmds
    header = b"2.0N" + struct.pack("<i", 1) + b"RGE RLE shape file" + bytes(6)
    record = struct.pack("<iiiiiiii", commands_at, outline_at, 0, 0, width, height, *DEMO_CENTER)
    with open(path, "wb") as f:
        f.write(header + record + outline + offsets + data)


def render(bmp_path, png_path, scale):
    image = Image.open(bmp_path)
    image.load()
    big = image.convert("RGB").resize((image.width * scale, image.height * scale), Image.NEAREST)
    big.save(png_path, optimize=True)
    return image.size


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("pixform", help="the built pixform program")
    parser.add_argument("slp", nargs="?", help="SLP file (default: first samples/*.SLP, else a demo sprite)")
    parser.add_argument("--frame", type=int, default=1)
    parser.add_argument("--scale", type=int, default=12)
    parser.add_argument("--out", default=os.path.join(HERE, "images"))
    args = parser.parse_args()

    pixform = os.path.abspath(args.pixform)
    with tempfile.TemporaryDirectory() as work:
        if args.slp:
            source = args.slp
        else:
            samples = sorted(glob.glob(os.path.join(ROOT, "samples", "*.SLP")))
            source = samples[0] if samples else None
        if source:
            name = os.path.basename(source)
            shutil.copyfile(source, os.path.join(work, name))
        else:
            name = "SLP00001.SLP"
            write_demo_slp(os.path.join(work, name))
        run = subprocess.run([pixform, "/E%d" % args.frame, name], cwd=work, capture_output=True, check=True)
        sys.stdout.write(run.stdout.decode("latin-1").replace("\r\n", "\n"))
        made = sorted(set(os.listdir(work)) - {name})
        image = [m for m in made if m.startswith("G")]
        mask = [m for m in made if m.startswith("S")]
        centre = [m for m in made if m.startswith("C")]
        if len(image) != 1 or len(mask) != 1:
            sys.exit("expected one G and one S bitmap, got: %s" % made)
        os.makedirs(args.out, exist_ok=True)
        size = render(os.path.join(work, image[0]), os.path.join(args.out, "sample-frame.png"), args.scale)
        render(os.path.join(work, mask[0]), os.path.join(args.out, "sample-mask.png"), args.scale)
        hot = open(os.path.join(work, centre[0]), "rb").read() if centre else b""
        print("%s frame %d: %d x %d pixels, files %s, centre file %r" % (name, args.frame, size[0], size[1],
                                                                         " ".join(made), hot))


if __name__ == "__main__":
    main()
