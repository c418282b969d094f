#!/usr/bin/env python3
"""Writes the small BMP files that the bitmap tests read.

Every colour image is the same 5 x 3 picture, rows from the top:
    red    lime   blue   white  black
    yellow aqua   fuchsia red   lime
    black  white  blue   yellow aqua
stored at each depth and row order; the 1-bit one is a 9 x 3 two-colour
picture of its own. Run it from this folder.
"""
import struct

R, G, B = (255, 0, 0), (0, 255, 0), (0, 0, 255)
W, K = (255, 255, 255), (0, 0, 0)
Y, A, F = (255, 255, 0), (0, 255, 255), (255, 0, 255)
IMAGE = [[R, G, B, W, K], [Y, A, F, R, G], [K, W, B, Y, A]]
PALETTE = [K, R, G, B, W, Y, A, F]

MONO = ["ABAABBBAB", "BBBBBBBBA", "AAAAAAAAB"]
MONO_COLOURS = {"A": (0x12, 0x34, 0x56), "B": (0xAB, 0xCD, 0xEF)}


def pack_row(values, bits):
    """Packs pixel values of `bits` bits, high bits first, padded to 4 bytes."""
    out = bytearray()
    if bits >= 8:
        for v in values:
            out += bytes((v,)) if isinstance(v, int) else v
    else:
        acc, n = 0, 0
        for v in values:
            acc = (acc << bits) | v
            n += bits
            if n == 8:
                out.append(acc)
                acc, n = 0, 0
        if n:
            out.append(acc << (8 - n))
    while len(out) % 4:
        out.append(0)
    return bytes(out)


def write(name, width, rows, bits, palette=None, top_down=False, core=False,
          colors_used=0, compression=0, masks=None, header_size=40):
    """rows: list of rows (top first) of already encoded pixel values."""
    stored = rows if top_down else list(reversed(rows))
    data = b"".join(pack_row(r, bits) for r in stored)
    height = -len(rows) if top_down else len(rows)
    if core:
        header = struct.pack("<IHhHH", 12, width, height, 1, bits)
        pal = b"".join(bytes((b, g, r)) for r, g, b in palette or [])
    else:
        header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression,
                             len(data), 3780, 3780, colors_used, 0)
        if masks:
            header += struct.pack("<III", *masks)
        # A larger header (108, 124 bytes) holds the masks itself, the rest nought.
        if header_size > 40:
            header = header.replace(struct.pack("<I", 40), struct.pack("<I", header_size), 1)
            header += bytes(header_size - len(header))
        pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette or [])
    offset = 14 + len(header) + len(pal)
    file_header = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    with open(name, "wb") as f:
        f.write(file_header + header + pal + data)


def indexed(image):
    return [[PALETTE.index(p) for p in row] for row in image]


def rgb24(image):
    return [[bytes((b, g, r)) for r, g, b in row] for row in image]


mono_palette = [MONO_COLOURS["A"], MONO_COLOURS["B"]]
write("mono9x3.bmp", 9, [[0 if c == "A" else 1 for c in row] for row in MONO], 1, mono_palette)
# A full 16-entry palette of which only the first eight are used.
write("pal4_5x3.bmp", 5, indexed(IMAGE), 4, PALETTE + [(9, 9, 9)] * 8)
write("pal8_5x3_topdown.bmp", 5, indexed(IMAGE), 8, PALETTE, top_down=True, colors_used=len(PALETTE))
write("core8_5x3.bmp", 5, indexed(IMAGE), 8, PALETTE + [(0, 0, 0)] * 248, core=True)
write("rgb24_5x3.bmp", 5, rgb24(IMAGE), 24)
write("rgb24_5x3_topdown.bmp", 5, rgb24(IMAGE), 24, top_down=True)
# 5-5-5 bits, blue lowest.
write("rgb16_5x3.bmp", 5, [[struct.pack("<H", (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)) for r, g, b in row]
                           for row in IMAGE], 16)
# Explicit masks, red in the lowest byte.
write("rgb32_fields_5x3.bmp", 5, [[struct.pack("<I", r | g << 8 | b << 16) for r, g, b in row] for row in IMAGE],
      32, compression=3, masks=(0x000000FF, 0x0000FF00, 0x00FF0000))
# Plain 32 bits: blue, green, red and an unused byte.
write("rgb32_5x3.bmp", 5, [[bytes((b, g, r, 0)) for r, g, b in row] for row in IMAGE], 32)
# 5-6-5 bits in a 124-byte header that holds the masks, top-down.
write("rgb16_565_v5_5x3_topdown.bmp", 5,
      [[struct.pack("<H", (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)) for r, g, b in row] for row in IMAGE], 16,
      top_down=True, compression=3, masks=(0xF800, 0x07E0, 0x001F), header_size=124)
# The 1-bit picture top-down, with a palette count given.
write("mono9x3_topdown.bmp", 9, [[0 if c == "A" else 1 for c in row] for row in MONO], 1, mono_palette,
      top_down=True, colors_used=2)
