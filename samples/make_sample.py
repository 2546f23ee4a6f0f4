#!/usr/bin/env python3
"""Writes SLP00500.SLP, the project's own sample sprite: four frames whose rows
are encoded by hand, command by command, so that every kind of draw command
appears in it. Standard library only; the output is the same on every run.

Usage: make_sample.py [OUTPUT]   (default: SLP00500.SLP beside this script)
"""

import os
import struct
import sys

EMPTY_ROW = -32768


# Draw commands. Each returns (command bytes, pixels produced).

def copy(colours):
    """SmallCopy up to 63 colours, LargeCopy up to 4095."""
    n = len(colours)
    if n <= 63:
        return bytes([n << 2]) + bytes(colours), n
    return bytes([(n >> 8) << 4 | 0x02, n & 0xFF]) + bytes(colours), n


def skip(n):
    """SmallSkip up to 63 transparent pixels, LargeSkip up to 4095."""
    if n <= 63:
        return bytes([n << 2 | 0x01]), n
    return bytes([(n >> 8) << 4 | 0x03, n & 0xFF]), n


def _counted(low_nibble, n):
    # Counts below 16 sit in the high nibble, larger ones in the next byte.
    if 0 < n < 16:
        return bytes([n << 4 | low_nibble])
    return bytes([low_nibble, n])


def fill(n, colour):
    return _counted(0x07, n) + bytes([colour]), n


def player_copy(colours):
    return _counted(0x06, len(colours)) + bytes(colours), len(colours)


def player_fill(n, colour):
    return _counted(0x0A, n) + bytes([colour]), n


def shadow(n):
    return _counted(0x0B, n), n


END_OF_ROW = b"\x0f"

# A few palette indices by what they show.
ROOF_LIGHT, ROOF, ROOF_DARK = 36, 37, 38
STONE_LIGHT, STONE, STONE_DARK, STONE_DEEP = 115, 116, 117, 118
WOOD_LIGHT, WOOD = 56, 57

# The banner's cloth: six greens in stripes of five.
CLOTH = [74 + (i // 5) % 6 for i in range(80)]


# Each frame: width, height, centre, and its rows top first. A row is None
# (no visible pixel) or (left_padding, [commands]); the right padding is
# whatever the commands leave of the width.
FRAMES = [
    {   # A little tower with a red roof, 9 x 12 (odd width).
        "width": 9, "center": (4, 11),
        "rows": [
            None,
            (4, [copy([ROOF_LIGHT])]),
            (3, [copy([ROOF_LIGHT, ROOF, ROOF_DARK])]),
            (2, [fill(5, ROOF)]),
            (1, [copy([ROOF_DARK, ROOF, ROOF, ROOF, ROOF, ROOF, ROOF_DARK])]),
            (1, [copy([STONE_LIGHT, STONE, STONE_DARK]), player_fill(1, 2),
                 copy([STONE_DARK, STONE, STONE_LIGHT])]),
            (1, [fill(2, STONE), skip(3), fill(2, STONE)]),
            (1, [copy([STONE_LIGHT, STONE, STONE_DARK, STONE_DEEP,
                       STONE_DARK, STONE, STONE_LIGHT])]),
            (1, [player_copy([1, 2, 3, 2, 1, 2, 3])]),
            (1, [fill(7, STONE_DARK), shadow(1)]),
            (1, [fill(2, STONE_DEEP), copy([WOOD, WOOD_LIGHT, WOOD]),
                 fill(2, STONE_DEEP), shadow(1)]),
            (1, [fill(7, STONE_DEEP), shadow(1)]),
        ],
    },
    {   # A wall segment with battlements, 13 x 5.
        "width": 13, "center": (6, 4),
        "rows": [
            (0, [copy([STONE_LIGHT, STONE, STONE_LIGHT]), skip(2),
                 copy([STONE_LIGHT, STONE, STONE_LIGHT]), skip(2),
                 copy([STONE_LIGHT, STONE, STONE_LIGHT])]),
            (0, [fill(13, STONE)]),
            (0, [copy([STONE_LIGHT, STONE_DARK] * 6 + [STONE_LIGHT])]),
            (0, [fill(6, STONE_DARK), player_fill(1, 6), fill(6, STONE_DARK)]),
            (0, [fill(12, STONE_DEEP), shadow(1)]),
        ],
    },
    {   # A banner on a pole, 96 x 8: long colour lists, a wide gap, long runs.
        "width": 96, "center": (1, 7),
        "rows": [
            None,
            (1, [fill(2, WOOD_LIGHT), copy(CLOTH)]),
            (1, [fill(2, WOOD_LIGHT), fill(4, ROOF), skip(70), fill(6, ROOF)]),
            (1, [fill(2, WOOD_LIGHT), player_fill(16, 4), fill(30, ROOF),
                 player_fill(16, 4), fill(18, ROOF)]),
            (1, [fill(2, WOOD_LIGHT), copy(CLOTH[::-1]), shadow(13)]),
            (1, [fill(2, WOOD_LIGHT), shadow(20)]),
            (1, [fill(2, WOOD_LIGHT)]),
            (0, [fill(4, WOOD)]),
        ],
    },
    {   # A small flag, 6 x 7, with empty rows above and below.
        "width": 6, "center": (0, 6),
        "rows": [
            None,
            (0, [fill(1, WOOD_LIGHT), player_copy([0, 1, 2, 3])]),
            (0, [fill(1, WOOD_LIGHT), player_fill(4, 5)]),
            (0, [fill(1, WOOD_LIGHT), player_copy([3, 2, 1, 0]), shadow(1)]),
            (0, [fill(1, WOOD_LIGHT)]),
            (0, [fill(1, WOOD_LIGHT)]),
            None,
        ],
    },
]


def frame_block(frame, start):
    """The frame's data block placed at offset `start`: outline table,
    command-offset table, then every non-empty row's commands."""
    rows = frame["rows"]
    height = len(rows)
    outlines = b""
    bodies = []
    for row in rows:
        if row is None:
            outlines += struct.pack("<hh", EMPTY_ROW, EMPTY_ROW)
            bodies.append(b"")
            continue
        left, commands = row
        body = b"".join(c[0] for c in commands) + END_OF_ROW
        right = frame["width"] - left - sum(c[1] for c in commands)
        assert right >= 0, "row wider than its frame"
        outlines += struct.pack("<hh", left, right)
        bodies.append(body)
    offsets = b""
    cursor = start + 8 * height
    for body in bodies:
        # An empty row points where the next written row begins.
        offsets += struct.pack("<i", cursor)
        cursor += len(body)
    return outlines + offsets + b"".join(bodies)


def sprite():
    count = len(FRAMES)
    header = b"2.0N" + struct.pack("<i", count) + b"RGE RLE shape file" + bytes(6)
    records = b""
    blocks = b""
    start = 32 + 32 * count
    for frame in FRAMES:
        height = len(frame["rows"])
        block = frame_block(frame, start)
        records += struct.pack(
            "<iiiiiiii",
            start + 4 * height,  # command_table_offset
            start,               # outline_table_offset
            0,                   # palette_offset
            0,                   # properties
            frame["width"],
            height,
            frame["center"][0],
            frame["center"][1],
        )
        blocks += block
        start += len(block)
    return header + records + blocks


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "SLP00500.SLP")
    with open(out, "wb") as f:
        f.write(sprite())


if __name__ == "__main__":
    main()
