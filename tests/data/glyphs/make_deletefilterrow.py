#!/usr/bin/env python3
"""Writes the filter grid's row-delete glyph, DELETEFILTERROW.bmp of veltcore:
16 x 16 pixels, 16 colours, a black diagonal cross with grey edges on a white
background. Run it from this folder."""
import struct

SIZE = 16
# The 16-colour palette (index: blue, green, red, reserved as BMP stores it).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, GREY, WHITE = 0, 8, 15


def picture():
    px = [[WHITE] * SIZE for _ in range(SIZE)]
    lo, hi = 3, SIZE - 4
    cross = {(x, y) for x in range(lo, hi + 1) for y in range(lo, hi + 1) if x == y or x + y == SIZE - 1}
    for x, y in cross:
        px[y][x] = BLACK
    for x, y in cross:
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            nx, ny = x + dx, y + dy
            if 0 <= nx < SIZE and 0 <= ny < SIZE and (nx, ny) not in cross:
                px[ny][nx] = GREY
    return px


def bmp(px):
    rows = b""
    for row in reversed(px):  # bottom row first
        packed = bytes((row[i] << 4) | row[i + 1] for i in range(0, SIZE, 2))
        rows += packed + b"\0" * (-len(packed) % 4)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 4, 0, len(rows), 2835, 2835, 16, 0)
    return header + info + palette + rows


if __name__ == "__main__":
    with open("../../../veltcore/resources/DELETEFILTERROW.bmp", "wb") as f:
        f.write(bmp(picture()))
