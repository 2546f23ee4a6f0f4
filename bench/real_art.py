#!/usr/bin/python3
# Real-art frame sets for the whole-process benchmarks: a model of sprite art
# whose numbers match real art, the SLP, image, mask and centre files written
# from it, and the check that measures a set beside real art's numbers.
"""Sprite frame sets whose numbers match real sprite art, for bench/e2e.

Owns the model of a real-art frame (frame sizes, outlines, runs of opaque,
shadow and player pixels, holes, colours per row), the files it is written
as (an SLP file stored as sprite tools store it, and the G, S and C files
that /X makes of it), and the check that measures a frame set's numbers and
prints them beside those of real art.

  bench/real_art.py make DIR [--pixform P]     write the sets under DIR; with
                                               P, check that /X of each SLP
                                               file gives the written files
  bench/real_art.py check FOLDER...            measure the G and S files of the
                                               folders (one folder per SLP file)
  bench/real_art.py check --sets DIR           the same for the sets made in DIR

Everything follows from fixed seeds: the same bytes on every run.
Standard library only.
"""
import argparse
import bisect
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# ---------------------------------------------------------------- real art's numbers
# Measured on 22 files (1,669 frames) of hand-drawn unit and building art.

LENGTH_STEPS = (1, 2, 3, 4, 8, 16, 32, 63)
RUN_LENGTHS = {  # cumulative share (%) of runs of at most L pixels, L as LENGTH_STEPS
    "opaque": (65.5, 82.9, 89.2, 92.6, 97.5, 99.5, 99.9, 100.0),
    "shadow": (22.1, 46.1, 59.2, 66.5, 80.1, 89.2, 95.1, 97.9),
    "player": (57.4, 79.9, 86.8, 90.6, 95.5, 98.8, 99.5, 99.8),
    "gap": (16.8, 30.0, 39.3, 46.6, 63.8, 79.3, 88.4, 93.7),
}
LONGEST = {"opaque": 63, "shadow": 400, "player": 100, "gap": 400}  # past 63, up to this
COLOUR_STEPS = (1, 2, 4, 8, 16, 32, 63)
COLOURS_PER_ROW = (8.8, 10.9, 16.8, 33.6, 65.4, 96.4, 99.9)  # cumulative share of rows, %
WIDTHS = (26, 56, 79, 168, 600)  # min, quartile, median, quartile, max
HEIGHTS = (16, 58, 80, 139, 456)
PIXEL_SHARES = {"transparent": 52.0, "opaque": 35.2, "shadow": 10.0, "player": 2.8}
EMPTY_ROWS = 2.3
ROWS_WITH_HOLES = 33.6
RUNS_PER_ROW = {"opaque": 31.5, "shadow": 2.1, "player": 1.9, "gap": 0.6}
FRAMES_PER_FILE = "1, 16, 16, 24, 32, 80 (16 files), 300"

# The sets: name -> (file names and frame counts, fixed size or None, seed).
SETS = {
    "real art: 5 sprites, 80 to 300 frames": (
        [("ART10001.SLP", 300), ("ART10002.SLP", 80), ("ART10003.SLP", 80), ("ART10004.SLP", 80),
         ("ART10005.SLP", 80)], None, 1001),
    "real art: 1 frame 1024x1024": ([("ART11024.SLP", 1)], (1024, 1024), 1024),
    "real art: 1 frame 2048x2048": ([("ART12048.SLP", 1)], (2048, 2048), 2048),
}
SETS_VERSION = "3"

# ---------------------------------------------------------------- the model


def length_sampler(kind):
    """Draws a run length from the cumulative table: uniform within a step,
    past 63 up to LONGEST[kind], shorter ones more often."""
    shares = RUN_LENGTHS[kind]
    longest = LONGEST[kind]

    def draw(rng):
        u = rng.random() * 100.0
        i = bisect.bisect_left(shares, u)
        if i >= len(shares):
            return 64 + int((longest - 64) * rng.random() ** 2)
        low = LENGTH_STEPS[i - 1] + 1 if i > 0 else 1
        return rng.randint(low, LENGTH_STEPS[i])

    return draw


DRAW = {kind: length_sampler(kind) for kind in RUN_LENGTHS}


def colour_count(rng):
    u = rng.random() * 100.0
    i = bisect.bisect_left(COLOURS_PER_ROW, u)
    if i >= len(COLOUR_STEPS):
        return 63
    low = COLOUR_STEPS[i - 1] + 1 if i > 0 else 1
    return rng.randint(low, COLOUR_STEPS[i])


def from_quartiles(q, u):
    """The value at share u of a size whose min, quartiles and max are q; the
    top quarter has a long thin tail, as real frame sizes do."""
    if u < 0.75:
        i = int(u / 0.25)
        t = u / 0.25 - i
        return q[i] + (q[i + 1] - q[i]) * t
    t = (u - 0.75) / 0.25
    return q[3] + (q[4] - q[3]) * t ** 4


def frame_size(rng):
    u = rng.random()
    v = min(max(u + rng.gauss(0, 0.08), 0.0), 0.999)
    return int(from_quartiles(WIDTHS, u)), int(from_quartiles(HEIGHTS, v))


# A visible run starts with one of these, weighted by real art's runs per row.
KINDS = ("opaque", "shadow", "player")
KIND_WEIGHTS = (RUNS_PER_ROW["opaque"], RUNS_PER_ROW["shadow"], RUNS_PER_ROW["player"])


def visible_runs(rng, n):
    """Runs of exactly n visible pixels: [(kind, length)], no two shadow runs
    side by side (they would be one)."""
    runs = []
    left = n
    last = None
    while left > 0:
        kind = rng.choices(KINDS, KIND_WEIGHTS)[0]
        if kind == "shadow" and last == "shadow":
            continue
        length = min(DRAW[kind](rng), left)
        runs.append([kind, length])
        left -= length
        last = kind
    return runs


def frame_rows(rng, width, height, bands):
    """The frame as rows of runs, top row first: each row is (left, runs),
    runs [(kind, value, length)] with kind opaque (value: colour), shadow,
    player (value: shade 0 to 7) or gap; an empty row is (None, [])."""
    palette = rng.sample(range(1, 256), rng.randint(48, 120))
    empty = set()
    if bands and height > 4 and rng.random() < 0.35:  # a band of empty rows (a part apart)
        band = max(1, int(height * rng.uniform(0.02, 0.12)))
        at = rng.randrange(0, height - band)
        empty = set(range(at, at + band))
    # An outline that wanders: the middle and the half width move a little
    # from row to row around a rounded shape.
    middle = width / 2.0
    wander = 0.0
    rows = []
    for y in range(height):
        if y in empty:
            rows.append((None, []))
            continue
        dy = (y + 0.5) / height * 2 - 1
        wander = max(-0.25, min(0.25, wander + rng.gauss(0, 0.04)))
        half = width * (0.38 + 0.20 * (1 - dy * dy) + wander * 0.4)
        middle = max(width * 0.3, min(width * 0.7, middle + rng.gauss(0, width * 0.01)))
        left = max(0, int(middle - half / 2 + rng.gauss(0, 1)))
        right = min(width, int(middle + half / 2 + rng.gauss(0, 1)))
        span = right - left
        if span < 1:
            left, span = width // 2, 1
        gaps = []
        if span >= 5 and rng.random() < ROWS_WITH_HOLES / 100.0:
            count = 1
            while rng.random() < 0.44 and count < 6:
                count += 1
            gaps = [DRAW["gap"](rng) for _ in range(count)]
            while sum(gaps) + len(gaps) + 1 > span * 0.75:
                if len(gaps) > 1:
                    gaps.pop()
                else:
                    gaps[0] //= 2
        visible = span - sum(gaps)
        # Split the visible pixels into len(gaps) + 1 pieces of one or more.
        cuts = sorted(rng.sample(range(1, visible), len(gaps))) if gaps else []
        pieces = [b - a for a, b in zip([0] + cuts, cuts + [visible])]
        runs = []
        for i, piece in enumerate(pieces):
            if i > 0:
                runs.append(("gap", 0, gaps[i - 1]))
            for kind, length in visible_runs(rng, piece):
                runs.append((kind, 0, length))
        # Colours: as many distinct ones as the row's count (or its runs),
        # each opaque run another colour than the opaque run before it.
        colours = rng.sample(palette, min(colour_count(rng), len(palette)))
        coloured = []
        used = 0
        previous = None
        for kind, _, length in runs:
            if kind == "opaque":
                c = colours[used] if used < len(colours) else rng.choice(colours)
                used += 1
                if c == previous and len(colours) > 1:
                    c = colours[(colours.index(c) + 1) % len(colours)]
                coloured.append(("opaque", c, length))
                previous = c
            else:
                coloured.append((kind, rng.randrange(8) if kind == "player" else 0, length))
                previous = None
        rows.append((left, coloured))
    return rows


# ---------------------------------------------------------------- the files

def palette_bytes(pixform):
    """The game palette, as pixform writes it into every bitmap."""
    folder = tempfile.mkdtemp()
    try:
        sample = os.path.relpath(os.path.join(ROOT, "samples", "SLP00500.SLP"), folder)
        subprocess.run([pixform, "/E1", sample], cwd=folder, check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(folder, "G0050001.BMP"), "rb") as f:
            return f.read()[54:1078]
    finally:
        shutil.rmtree(folder)


def pixel_rows(rows, width, player=1):
    """The image and mask rows (top row first) that /X writes for the frame."""
    images, masks = [], []
    for left, runs in rows:
        image = bytearray(width)
        mask = bytearray(width)
        if left is not None:
            x = left
            for kind, value, n in runs:
                if kind == "opaque":
                    image[x:x + n] = bytes((value,)) * n
                    mask[x:x + n] = b"\xff" * n
                elif kind == "shadow":
                    image[x:x + n] = b"\x78" * n
                    mask[x:x + n] = b"\x78" * n
                elif kind == "player":
                    image[x:x + n] = bytes((value + 16 * player,)) * n
                    mask[x:x + n] = bytes((value + 16,)) * n
                x += n
        images.append(bytes(image))
        masks.append(bytes(mask))
    return images, masks


def bitmap(rows, width, palette):
    stride = (width + 3) & ~3
    pad = bytes(stride - width)
    body = b"".join(row + pad for row in reversed(rows))
    head = struct.pack("<2sIHHIIiiHHIIiiII", b"BM", 1078 + len(body), 0, 0, 1078, 40, width, len(rows), 1, 8, 0,
                       len(body), 2834, 2834, 256, 256)
    return head + palette + body


def centre_text(x, y):
    def number(v):
        return ("-" if v < 0 else " ") + str(abs(v)) + " "
    return (number(x) + "," + number(y) + "\r\n").encode()


def counted(out, command, n):
    """A command whose count is in its high nibble, or in the byte after it."""
    while n > 0:
        step = min(n, 255)
        if step <= 15:
            out.append(step * 16 + command)
        else:
            out += bytes((command, step))
        n -= step


def copy_list(out, colours):
    while colours:
        part, colours = colours[:4095], colours[4095:]
        n = len(part)
        if n <= 63:
            out.append(n * 4)
        else:
            out += bytes(((n // 256) * 16 + 2, n % 256))
        out += part


def skip(out, n):
    while n > 0:
        step = min(n, 4095)
        if step <= 63:
            out.append(step * 4 + 1)
        else:
            out += bytes(((step // 256) * 16 + 3, step % 256))
        n -= step


def row_commands(runs):
    """A row as sprite tools store it: runs of 3 or more one colour as fills,
    shorter ones gathered into colour lists (the same for player colours),
    shadow runs and skips."""
    out = bytearray()
    listed = bytearray()
    listed_kind = None

    def flush():
        nonlocal listed_kind
        if listed:
            if listed_kind == "opaque":
                copy_list(out, bytes(listed))
            else:
                counted(out, 0x06, len(listed))
                out.extend(listed)
            listed.clear()
        listed_kind = None

    for kind, value, n in runs:
        if kind in ("opaque", "player"):
            if n >= 3:
                flush()
                counted(out, 0x07 if kind == "opaque" else 0x0A, n)
                out.append(value)
            else:
                if listed_kind != kind:
                    flush()
                    listed_kind = kind
                listed += bytes((value,)) * n
                if kind == "player" and len(listed) >= 255:
                    flush()
        else:
            flush()
            if kind == "shadow":
                counted(out, 0x0B, n)
            else:
                skip(out, n)
    flush()
    out.append(0x0F)
    return out


def slp_file(frames):
    """frames: [(width, height, rows, (x, y))]."""
    count = len(frames)
    head = b"2.0N" + struct.pack("<i", count) + b"RGE RLE shape file" + bytes(6)
    records = bytearray()
    blocks = bytearray()
    at = 32 + 32 * count
    for width, height, rows, (cx, cy) in frames:
        outline = bytearray()
        offsets = bytearray()
        commands = bytearray()
        data_at = at + 8 * height
        for left, runs in rows:
            offsets += struct.pack("<i", data_at + len(commands))
            if left is None:
                outline += struct.pack("<hh", -32768, -32768)
                commands.append(0x0F)
                continue
            span = sum(r[2] for r in runs)
            outline += struct.pack("<hh", left, width - left - span)
            commands += row_commands(runs)
        records += struct.pack("<iiiiiiii", at + 4 * height, at, 0, 0, width, height, cx, cy)
        blocks += outline + offsets + commands
        at = data_at + len(commands)
    return bytes(head + records + blocks)


def make_file(path, frame_count, size, seed, palette, folder):
    """Writes the SLP file at `path` and, into `folder`, the G, S and C files
    that /X makes of it."""
    rng = random.Random(seed)
    stem = os.path.basename(path)[3:8]
    frames = []
    for number in range(1, frame_count + 1):
        width, height = size or frame_size(rng)
        rows = frame_rows(rng, width, height, size is None)
        centre = (width // 2 + rng.randint(-3, 3), int(height * 0.8) + rng.randint(-3, 3))
        frames.append((width, height, rows, centre))
        images, masks = pixel_rows(rows, width)
        name = stem + "%02X" % number
        with open(os.path.join(folder, "G" + name + ".BMP"), "wb") as f:
            f.write(bitmap(images, width, palette))
        with open(os.path.join(folder, "S" + name + ".BMP"), "wb") as f:
            f.write(bitmap(masks, width, palette))
        with open(os.path.join(folder, "C" + name + ".TXT"), "wb") as f:
            f.write(centre_text(*centre))
    with open(path, "wb") as f:
        f.write(slp_file(frames))


def same_files(a, b):
    names = sorted(os.listdir(a))
    if names != sorted(os.listdir(b)):
        return False
    for name in names:
        with open(os.path.join(a, name), "rb") as f, open(os.path.join(b, name), "rb") as g:
            if f.read() != g.read():
                return False
    return True


def make_sets(work, pixform):
    """The sets under `work` (made once): {set name: [SLP path, ...]}. Each
    SLP file's frames, as /X writes them, are in the folder named after it
    (the file's name without .SLP). Checked against /X of each SLP file."""
    stamp = os.path.join(work, "version")
    made = os.path.exists(stamp) and open(stamp).read() == SETS_VERSION
    if not made:
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        palette = palette_bytes(pixform)
    result = {}
    for name, (files, size, seed) in SETS.items():
        result[name] = []
        for i, (file_name, count) in enumerate(files):
            path = os.path.join(work, file_name)
            result[name].append(path)
            if made:
                continue
            folder = os.path.splitext(path)[0]
            os.makedirs(folder)
            make_file(path, count, size, seed * 100 + i, palette, folder)
            probe = folder + ".x"
            os.makedirs(probe)
            subprocess.run([pixform, "/X", os.path.relpath(path, probe)], cwd=probe, check=True,
                           stdout=subprocess.DEVNULL)
            if not same_files(folder, probe):
                sys.exit("/X of %s does not give the files the generator wrote" % path)
            shutil.rmtree(probe)
    if not made:
        with open(stamp, "w") as f:
            f.write(SETS_VERSION)
    return result


# ---------------------------------------------------------------- the check

RUN = re.compile(rb"(.)\1*", re.S)


def read_bitmap_rows(path):
    with open(path, "rb") as f:
        data = f.read()
    offset, width, height = struct.unpack_from("<I", data, 10)[0], *struct.unpack_from("<ii", data, 18)
    stride = (width + 3) & ~3
    rows = [data[offset + y * stride: offset + y * stride + width] for y in range(abs(height))]
    return width, abs(height), (rows[::-1] if height > 0 else rows)


def measure(folders):
    """Real art's numbers, measured on the G and S files of the folders."""
    m = {"frames": [], "widths": [], "heights": [], "pixels": {k: 0 for k in PIXEL_SHARES},
         "rows": 0, "empty": 0, "visible": 0, "holes": 0, "runs": {k: [] for k in RUN_LENGTHS},
         "colours": []}
    for folder in folders:
        masks = sorted(n for n in os.listdir(folder) if n.startswith("S") and n.endswith(".BMP"))
        m["frames"].append(len(masks))
        for name in masks:
            width, height, mask_rows = read_bitmap_rows(os.path.join(folder, name))
            _, _, image_rows = read_bitmap_rows(os.path.join(folder, "G" + name[1:]))
            m["widths"].append(width)
            m["heights"].append(height)
            for mask, image in zip(mask_rows, image_rows):
                m["rows"] += 1
                runs = [(r.group()[0], r.start(), r.end()) for r in RUN.finditer(mask)]
                shown = [r for r in runs if r[0] != 0]
                m["pixels"]["transparent"] += sum(b - a for v, a, b in runs if v == 0)
                if not shown:
                    m["empty"] += 1
                    continue
                m["visible"] += 1
                first, last = shown[0][1], shown[-1][2]
                gaps = [b - a for v, a, b in runs if v == 0 and a >= first and b <= last]
                m["runs"]["gap"] += gaps
                m["holes"] += 1 if gaps else 0
                colours = set()
                for v, a, b in shown:
                    if v == 255:
                        m["pixels"]["opaque"] += b - a
                        for r in RUN.finditer(image[a:b]):
                            m["runs"]["opaque"].append(r.end() - r.start())
                            colours.add(r.group()[0])
                    elif v == 120:
                        m["pixels"]["shadow"] += b - a
                        m["runs"]["shadow"].append(b - a)
                    else:
                        m["pixels"]["player"] += b - a
                        m["runs"]["player"].append(b - a)
                m["colours"].append(len(colours))
    return m


def quartiles(values):
    v = sorted(values)
    at = lambda share: v[min(len(v) - 1, int(share * (len(v) - 1) + 0.5))]
    return (v[0], at(0.25), at(0.5), at(0.75), v[-1])


def cumulative(values, steps):
    n = max(1, len(values))
    return tuple(100.0 * sum(1 for x in values if x <= s) / n for s in steps)


def report(m, out=sys.stdout):
    """The measured numbers beside real art's, as a Markdown table."""
    total = max(1, sum(m["pixels"].values()))
    visible = max(1, m["visible"])
    lines = [("frames per file", ", ".join(map(str, m["frames"])), FRAMES_PER_FILE),
             ("frames", str(sum(m["frames"])), "1,669 (22 files)"),
             ("frame width: min / quartile / median / quartile / max",
              " / ".join(map(str, quartiles(m["widths"]))), " / ".join(map(str, WIDTHS))),
             ("frame height, same", " / ".join(map(str, quartiles(m["heights"]))), " / ".join(map(str, HEIGHTS)))]
    for kind in PIXEL_SHARES:
        lines.append(("pixels %s, %%" % kind, "%.1f" % (100.0 * m["pixels"][kind] / total),
                      "%.1f" % PIXEL_SHARES[kind]))
    lines.append(("rows that are empty, %", "%.1f" % (100.0 * m["empty"] / max(1, m["rows"])), "%.1f" % EMPTY_ROWS))
    lines.append(("visible rows with a gap inside their span, %", "%.1f" % (100.0 * m["holes"] / visible),
                  "%.1f" % ROWS_WITH_HOLES))
    for kind in RUN_LENGTHS:
        lines.append(("%s runs per visible row" % kind, "%.1f" % (len(m["runs"][kind]) / visible),
                      "%.1f" % RUNS_PER_ROW[kind]))
    for kind in RUN_LENGTHS:
        got = cumulative(m["runs"][kind], LENGTH_STEPS)
        lines.append(("%s runs of at most %s px, %%" % (kind, "/".join(map(str, LENGTH_STEPS))),
                      " ".join("%.1f" % g for g in got), " ".join("%.1f" % s for s in RUN_LENGTHS[kind])))
    got = cumulative(m["colours"], COLOUR_STEPS)
    lines.append(("rows with at most %s opaque colours, %%" % "/".join(map(str, COLOUR_STEPS)),
                  " ".join("%.1f" % g for g in got), " ".join("%.1f" % s for s in COLOURS_PER_ROW)))
    out.write("| measure | generated | real art |\n|---|---|---|\n")
    for name, got, want in lines:
        out.write("| %s | %s | %s |\n" % (name, got, want))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="mode", required=True)
    make = sub.add_parser("make")
    make.add_argument("dir")
    make.add_argument("--pixform", default=os.path.join(ROOT, "build", "bench", "pixform"))
    check = sub.add_parser("check")
    check.add_argument("folders", nargs="*")
    check.add_argument("--sets")
    args = parser.parse_args()
    if args.mode == "make":
        for name, paths in make_sets(os.path.abspath(args.dir), os.path.abspath(args.pixform)).items():
            print("%s: %s" % (name, " ".join(paths)))
        return
    if args.sets:
        for name, (files, _, _) in SETS.items():
            print("\n%s\n" % name)
            report(measure([os.path.join(args.sets, os.path.splitext(f)[0]) for f, _ in files]))
        return
    report(measure(args.folders))


if __name__ == "__main__":
    main()
