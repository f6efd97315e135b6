#!/usr/bin/env python3
"""Draws the tray icons (16x16 and 32x32, 32 bits per pixel) into .ico files.

The pictures are simple on purpose: a rounded badge in the state's colour with a door glyph,
so the tray shows connected (green), connecting (amber) and disconnected (red) at a glance.
Run once after changing a colour; the .ico files are committed. The application icon and the
rest of the artwork come from make_art.py.
"""
import struct
import sys
from pathlib import Path

ICONS = {
    "tray_connected.ico": (0x1E, 0x9E, 0x3A),
    "tray_connecting.ico": (0xE0, 0x9A, 0x10),
    "tray_disconnected.ico": (0xC8, 0x28, 0x28),
}


def pixel(size, x, y, colour):
    """BGRA of one pixel: a rounded square badge with a white door outline in the middle."""
    r = size / 2 - 0.5
    cx = cy = (size - 1) / 2
    corner = size * 0.22
    dx = max(abs(x - cx) - (r - corner), 0)
    dy = max(abs(y - cy) - (r - corner), 0)
    if (dx * dx + dy * dy) ** 0.5 > corner:
        return (0, 0, 0, 0)
    left, right = round(size * 0.34), round(size * 0.66)
    top, bottom = round(size * 0.2), round(size * 0.84)
    thick = max(1, size // 12)
    in_door = left <= x < right and top <= y < bottom
    on_edge = in_door and (x < left + thick or x >= right - thick or y < top + thick)
    knob = (x == right - 2 * thick) and (y == (top + bottom) // 2)
    if on_edge or knob:
        return (255, 255, 255, 255)
    b, g, rr = colour[2], colour[1], colour[0]
    return (b, g, rr, 255)


def image(size, colour):
    rows = []
    for y in reversed(range(size)):  # DIBs are stored bottom-up
        rows.append(b"".join(bytes(pixel(size, x, y, colour)) for x in range(size)))
    xor = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    and_mask = bytes(mask_row * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    return header + xor + and_mask


def ico(colour):
    images = [image(s, colour) for s in (16, 32)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip((16, 32), images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "app" / "res")
    for name, colour in ICONS.items():
        (folder / name).write_bytes(ico(colour))


if __name__ == "__main__":
    main()
