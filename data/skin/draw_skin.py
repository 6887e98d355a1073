#!/usr/bin/env python3
"""Draws the default tool button pictures of the main window into OUTDIR.

Each picture is a 24-bit BMP of two 16 x 16 images side by side: the normal picture and the
disabled one (grey). The colour of the lower left pixel (magenta) is transparent. The same
drawings give the same bytes on every run.

usage: draw_skin.py OUTDIR
"""
import struct
import sys
from pathlib import Path

KEY = (255, 0, 255)
PALETTE = {
    ".": KEY,
    "k": (40, 40, 48),       # outline
    "w": (255, 255, 255),
    "g": (150, 150, 160),    # grey
    "r": (200, 40, 40),
    "R": (240, 110, 100),
    "y": (240, 200, 80),     # folder
    "Y": (200, 150, 40),
    "b": (60, 100, 180),
    "B": (130, 170, 230),
    "n": (60, 150, 60),      # green
    "o": (230, 140, 40),     # pencil
    "p": (250, 225, 190),    # paper
}

PICTURES = {
    "quit.bmp": """
................
....kkkkkkkk....
...krrrrrrrrk...
..krrRRRRRRrrk..
.krRwwRRRRwwRrk.
.krRwwwRRwwwRrk.
.krRRwwwwwwRRrk.
.krRRRwwwwRRRrk.
.krRRRwwwwRRRrk.
.krRRwwwwwwRRrk.
.krRwwwRRwwwRrk.
.krRwwRRRRwwRrk.
..krrRRRRRRrrk..
...krrrrrrrrk...
....kkkkkkkk....
................""",
    "group.bmp": """
................
................
.kkkkk..........
kyyyyyk.........
kyyyyyykkkkkkk..
kYYYYYYYYYYYYYk.
kyyyyyyyyyyyyyk.
kyyyyyyyyyyyyyk.
kyyyyyyyyyyyyyk.
kyyyyyyyyyyyyyk.
kyyyyyyyyyyyyyk.
kyyyyyyyyyyyyyk.
kYYYYYYYYYYYYYk.
.kkkkkkkkkkkkk..
................
................""",
    "all.bmp": """
................
................
.kk.kkkkkkkkkkk.
.kk.kbbbbbbbbbk.
................
.kk.kkkkkkkkkkk.
.kk.kbbbbbbbbbk.
................
.kk.kkkkkkkkkkk.
.kk.kbbbbbbbbbk.
................
.kk.kkkkkkkkkkk.
.kk.kbbbbbbbbbk.
................
................
................""",
    "edit.bmp": """
................
...........kk...
..........kRRk..
.........kooRk..
........kooook..
.......kooook...
......kooook....
.....kooook.....
....kooook......
...kooook.......
..kpooook.......
..kppook........
..kkppk.........
..kkkk..........
................
................""",
    "view.bmp": """
................
................
................
.....kkkkkk.....
...kkwwwwwwkk...
..kwwwwkkwwwwk..
.kwwwwkbbkwwwwk.
kwwwwkbBBbkwwwwk
kwwwwkbbbbkwwwwk
.kwwwwkbbkwwwwk.
..kwwwwkkwwwwk..
...kkwwwwwwkk...
.....kkkkkk.....
................
................
................""",
    "add.bmp": """
................
.kkkkkkkkk......
.kpppppppkk.....
.kpppppppkpk....
.kppppppkkkkk...
.kppppppppppk...
.kpppppnnppppk..
.kpppppnnppppk..
.kpppnnnnnnppk..
.kpppnnnnnnppk..
.kpppppnnppppk..
.kpppppnnppppk..
.kppppppppppppk.
.kkkkkkkkkkkkkk.
................
................""",
    "paste.bmp": """
................
......kkkk......
..kkkkgwwgkkkk..
..kYYkkkkkkYYk..
..kYYYYYYYYYYk..
..kYYkkkkkkkkk..
..kYYkpppppppk..
..kYYkpkkkkkpk..
..kYYkpppppppk..
..kYYkpkkkkkpk..
..kYYkpppppppk..
..kYYkpkkkkppk..
..kYYkpppppppk..
..kkkkkkkkkkkk..
................
................""",
    "stop.bmp": """
................
.....kkkkkk.....
....krrrrrrk....
...krrrrrrrrk...
..krrrrrrrrrrk..
.krrrrrrrrrrrrk.
.krwwwwwwwwwwrk.
.krwwwwwwwwwwrk.
.krwwwwwwwwwwrk.
.krrrrrrrrrrrrk.
..krrrrrrrrrrk..
...krrrrrrrrk...
....krrrrrrk....
.....kkkkkk.....
................
................""",
    "save.bmp": """
................
.kkkkkkkkkkkkkk.
.kbkwwwwwwwwkbk.
.kbkwwwwwwwwkbk.
.kbkwwwwwwwwkbk.
.kbkwwwwwwwwkbk.
.kbbkkkkkkkkbbk.
.kbbbbbbbbbbbbk.
.kbbkkkkkkkkbbk.
.kbbkggggkggkbk.
.kbbkggggkggkbk.
.kbbkggggkggkbk.
.kbbkggggggggbk.
.kkkkkkkkkkkkkk.
................
................""",
    "find.bmp": """
................
....kkkk........
..kkBBBBkk......
..kBwwBBBBk.....
.kBwwBBBBBBk....
.kBwBBBBBBBk....
.kBBBBBBBBBk....
.kBBBBBBBBBk....
..kBBBBBBBk.....
..kkBBBBBkkk....
....kkkkkkYkk...
..........kYYk..
...........kYYk.
............kYYk
.............kk.
................""",
}


def disabled(colour):
    """A light grey of the colour's brightness; the key colour stays."""
    if colour == KEY:
        return KEY
    r, g, b = colour
    level = 150 + (r * 30 + g * 59 + b * 11) // 100 // 3
    return (level, level, level)


def bmp(rows):
    """A bottom-up 24-bit BMP of rows of (r, g, b) pixels."""
    height = len(rows)
    width = len(rows[0])
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += bytes(stride - len(line))
        pixels += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + bytes(pixels)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for name, drawing in PICTURES.items():
        grid = drawing.strip("\n").split("\n")
        assert len(grid) == 16 and all(len(line) == 16 for line in grid), name
        rows = []
        for line in grid:
            normal = [PALETTE[c] for c in line]
            rows.append(normal + [disabled(c) for c in normal])
        (out / name).write_bytes(bmp(rows))


if __name__ == "__main__":
    main()
