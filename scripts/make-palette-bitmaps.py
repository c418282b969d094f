#!/usr/bin/env python3
"""Draws the palette bitmaps of veltcore: 24 x 24 pixels, 16 colours (4 bits
per pixel), one per component, named after its class in capital letters.

    scripts/make-palette-bitmaps.py veltcore/resources
"""
import struct
import sys
from pathlib import Path

# The 16 standard colours, by index.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
# Characters of the drawings: k black, r dark red, g dark green, o olive,
# n navy, p purple, t teal, s silver, d grey, R red, G green, Y yellow,
# B blue, M magenta, C cyan, . white.
INK = dict(zip("krgontpsdRGYBMC.", range(16)))


def grid(rows, cols, cell_w, cell_h, x0, y0, title_ink, lines_ink="d"):
    """A small grid: a title row and rows of cells, as (x, y, ink) pixels."""
    px = {}
    w, h = cols * cell_w, rows * cell_h
    for y in range(h + 1):
        for x in range(w + 1):
            on_line = x % cell_w == 0 or y % cell_h == 0
            inside_title = y < cell_h
            if on_line:
                px[(x0 + x, y0 + y)] = lines_ink
            elif inside_title:
                px[(x0 + x, y0 + y)] = title_ink
            else:
                px[(x0 + x, y0 + y)] = "."
    return px


def canvas():
    return [["." for _ in range(24)] for _ in range(24)]


def put(c, px):
    for (x, y), ink in px.items():
        if 0 <= x < 24 and 0 <= y < 24:
            c[y][x] = ink


def lines(c, art, x0, y0):
    for dy, row in enumerate(art):
        for dx, ch in enumerate(row):
            if ch != " ":
                c[y0 + dy][x0 + dx] = ch


def title_sort():
    c = canvas()
    put(c, grid(4, 3, 7, 5, 1, 3, "s"))
    # The sorted title in red with an arrow.
    for y in range(4, 8):
        for x in range(2, 8):
            c[y][x] = "Y"
    lines(c, ["  R  ", " RRR ", "RRRRR", "  R  ", "  R  ", "  R  "], 17, 12)
    return c


def filter_grid():
    c = canvas()
    put(c, grid(4, 3, 7, 5, 1, 1, "s"))
    lines(c, ["BBBBBBBBB", " BBBBBBB ", "  BBBBB  ", "   BBB   ", "   BBB   ", "   BBB   ", "   BB    "], 13, 15)
    return c


def combo(text_ink, extra):
    c = canvas()
    for x in range(1, 23):
        c[7][x] = c[16][x] = "d"
    for y in range(7, 17):
        c[y][1] = c[y][22] = "d"
    for y in range(8, 16):
        for x in range(16, 22):
            c[y][x] = "s"
    lines(c, ["kkkkk", " kkk ", "  k  "], 17, 11)
    extra(c)
    return c


def sort_combo():
    def extra(c):
        lines(c, ["RRRRRRRRRR", "          ", "RRRRRRR   ", "          ", "RRRR      "], 3, 9)
    return combo("k", extra)


def field_combo():
    def extra(c):
        lines(c, ["nnnnn", "n    ", "nnnn ", "n    ", "n    ", "n    "], 4, 9)
        lines(c, ["kkk", "k k", "kkk"], 10, 12)
    return combo("k", extra)


def locate_edit():
    c = canvas()
    for x in range(1, 23):
        c[5][x] = c[14][x] = "d"
    for y in range(5, 15):
        c[y][1] = c[y][22] = "d"
    lines(c, ["k", "k", "k", "k", "k", "k"], 4, 7)  # the caret
    lines(c, ["  kkkk  ", " k    k ", "k      k", "k      k", "k      k", " k    k ", "  kkkkkk",
              "       kk", "        kk"], 11, 11)
    return c


def bmp(pixels):
    """A bottom-up 4-bit BMP of the 24 x 24 drawing."""
    w = h = 24
    row_bytes = (w * 4 + 31) // 32 * 4
    data = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(0, w, 2):
            hi, lo = INK[pixels[y][x]], INK[pixels[y][x + 1]]
            row.append(hi << 4 | lo)
        row += b"\0" * (row_bytes - len(row))
        data += row
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 4, 0, len(data), 2835, 2835, 16, 0)
    return header + info + palette + bytes(data)


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "veltcore/resources")
    for name, draw in [("TDBLOCATEEDIT", locate_edit), ("TDBFIELDCOMBOBOX", field_combo),
                       ("TDBSORTCOMBOBOX", sort_combo), ("TDBGRIDTITLESORT", title_sort),
                       ("TDBFILTERGRID", filter_grid)]:
        (out / (name + ".bmp")).write_bytes(bmp(draw()))


if __name__ == "__main__":
    main()
