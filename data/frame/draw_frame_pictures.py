#!/usr/bin/env python3
"""Draws the skinned window frame's pictures into OUTDIR as PNG files.

background.png  650 x 120: the default background, a blue band with a soft diagonal texture,
                lighter at the top, with a few faint light streaks.
logo.png        32 x 32: the small logo, a rounded square with a bookmark ribbon.

The pictures are computed from formulas and a fixed pseudo-random sequence, so every run
gives the same bytes. They are committed under src/ui/pictures/ and embedded as a Qt
resource (src/ui/frame_pictures.qrc); after changing this script, run it with that folder
as OUTDIR.

usage: draw_frame_pictures.py OUTDIR
"""
import math
import struct
import sys
import zlib
from pathlib import Path


def png(width, height, rows, alpha):
    """PNG bytes of rows of (r, g, b) or (r, g, b, a) tuples."""
    channels = 4 if alpha else 3
    raw = b"".join(b"\x00" + bytes(v for pixel in row for v in pixel[:channels]) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def noise(seed):
    """A fixed linear congruential sequence in 0..1."""
    state = seed
    while True:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        yield state / 0x7FFFFFFF


def clamp(v):
    return max(0, min(255, int(round(v))))


def background(width=650, height=120):
    top = (62, 118, 206)
    bottom = (22, 64, 146)
    random = noise(2026)
    grain = [[next(random) for _ in range(width)] for _ in range(height)]
    rows = []
    for y in range(height):
        t = y / (height - 1)
        base = [top[i] + (bottom[i] - top[i]) * (t ** 0.8) for i in range(3)]
        row = []
        for x in range(width):
            # Soft diagonal waves, a light fine grain and three faint streaks.
            wave = 7 * math.sin((x + 1.7 * y) / 23.0) + 4 * math.sin((x - 0.6 * y) / 9.0)
            streak = sum(10 * math.exp(-((x * 0.35 + y - c) / 5.0) ** 2) for c in (80, 190, 300))
            lift = wave + streak + 6 * (grain[y][x] - 0.5)
            row.append(tuple(clamp(base[i] + lift * (0.6 + 0.4 * i / 2)) for i in range(3)))
        rows.append(row)
    return width, height, rows


def logo(size=32):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            # A rounded square with a soft edge.
            dx = max(abs(x + 0.5 - size / 2) - (size / 2 - 7), 0)
            dy = max(abs(y + 0.5 - size / 2) - (size / 2 - 7), 0)
            edge = math.hypot(dx, dy) - 5.5
            a = clamp(255 * min(1.0, max(0.0, 0.5 - edge)))
            shade = y / size
            colour = (clamp(250 - 40 * shade), clamp(214 - 60 * shade), clamp(92 - 40 * shade))
            # The ribbon: a dark blue bookmark with a notch.
            if 18 <= x <= 24 and 3 <= y <= 24 - (3 - abs(x - 21)):
                colour = (28, 58, 132)
            # Two page lines.
            elif 7 <= x <= 15 and y in (12, 17, 22):
                colour = (150, 96, 30)
            row.append(colour + (a,))
        rows.append(row)
    return size, size, rows


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    w, h, rows = background()
    (out / "background.png").write_bytes(png(w, h, rows, alpha=False))
    w, h, rows = logo()
    (out / "logo.png").write_bytes(png(w, h, rows, alpha=True))


if __name__ == "__main__":
    main()
