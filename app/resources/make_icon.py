#!/usr/bin/env python3
"""Draws the application icon: a white power symbol on a deep blue disc
inside a rounded square, at 32, 48 and 64 pixels, 24-bit colour.

Writes vesperon-32.png, vesperon-48.png, vesperon-64.png and vesperon.ico
(three 24-bit BMP images with their AND masks) next to this script.
Pure standard library, so it runs anywhere; its output is committed.
"""
import math
import os
import struct
import zlib

SIZES = (32, 48, 64)
SUPERSAMPLE = 4
BACKGROUND = (0xF0, 0xF0, 0xF0)      # outside the rounded square (masked in the .ico)
TILE = (0x1B, 0x3A, 0x6B)            # deep blue
TILE_EDGE = (0x10, 0x24, 0x45)
SYMBOL = (0xFF, 0xFF, 0xFF)
GLOW = (0x4F, 0xC3, 0xF7)            # light blue ring behind the symbol


def coverage(size, x, y):
    """Colour of one sample point in a unit square scaled to size, and whether it lies inside the tile."""
    u = (x / size) * 2 - 1
    v = (y / size) * 2 - 1
    # rounded square tile
    r = 0.30
    dx = max(abs(u) - (1 - r), 0)
    dy = max(abs(v) - (1 - r), 0)
    inside_tile = dx * dx + dy * dy <= r * r
    if not inside_tile:
        return BACKGROUND, False
    edge = dx * dx + dy * dy >= (r - 0.08) ** 2 and (dx > 0 or dy > 0) or max(abs(u), abs(v)) > 0.93
    colour = TILE_EDGE if edge else TILE
    d = math.hypot(u, v)
    angle = math.degrees(math.atan2(u, -v))  # 0 at the top, clockwise
    ring_radius, ring_half_width = 0.50, 0.085
    if abs(d - ring_radius) <= ring_half_width + 0.05 and abs(angle) > 38:
        colour = GLOW
    if abs(d - ring_radius) <= ring_half_width and abs(angle) > 40:
        colour = SYMBOL
    if abs(u) <= ring_half_width + 0.05 and -0.74 <= v <= 0.02:
        colour = GLOW if abs(u) > ring_half_width else colour
    if abs(u) <= ring_half_width and -0.70 <= v <= -0.02:
        colour = SYMBOL
    return colour, True


def render(size):
    """Rows of (r, g, b) and the mask of pixels outside the tile."""
    rows, mask = [], []
    n = SUPERSAMPLE
    for py in range(size):
        row, mrow = [], []
        for px in range(size):
            acc = [0, 0, 0]
            inside = 0
            for sy in range(n):
                for sx in range(n):
                    c, ins = coverage(size, px + (sx + 0.5) / n, py + (sy + 0.5) / n)
                    inside += ins
                    for i in range(3):
                        acc[i] += c[i]
            row.append(tuple(round(a / (n * n)) for a in acc))
            mrow.append(inside * 2 < n * n)
        rows.append(row)
        mask.append(mrow)
    return rows, mask


def png(rows):
    size = len(rows)
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)  # 8-bit RGB: 24-bit colour
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def bmp_entry(rows, mask):
    size = len(rows)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 24, 0, 0, 0, 0, 0, 0)
    xor_stride = (size * 3 + 3) & ~3
    and_stride = ((size + 31) // 32) * 4
    xor = bytearray()
    and_bits = bytearray()
    for y in reversed(range(size)):  # bottom-up
        line = bytearray()
        for r, g, b in rows[y]:
            line += bytes((b, g, r))
        line += b"\x00" * (xor_stride - len(line))
        xor += line
        bits = bytearray(and_stride)
        for x, transparent in enumerate(mask[y]):
            if transparent:
                bits[x // 8] |= 0x80 >> (x % 8)
        and_bits += bits
    return info + bytes(xor) + bytes(and_bits)


def ico(images):
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    directory, data = b"", b""
    for size, payload in images:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 24, len(payload), offset + len(data))
        data += payload
    return header + directory + data


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    entries = []
    for size in SIZES:
        rows, mask = render(size)
        with open(os.path.join(here, f"vesperon-{size}.png"), "wb") as f:
            f.write(png(rows))
        entries.append((size, bmp_entry(rows, mask)))
    with open(os.path.join(here, "vesperon.ico"), "wb") as f:
        f.write(ico(entries))


if __name__ == "__main__":
    main()
