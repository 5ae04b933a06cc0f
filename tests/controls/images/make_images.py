#!/usr/bin/env python3
# Writes the button tests' images (run by hand; the PNGs are committed):
#   BTN_COORD.png   32 x 32, every pixel tells its own position:
#                   red 64 + 4x, green 64 + 4y, blue 255 (opaque)
#   BTN_N/H/P/D.png 32 x 32 solid colours for the normal, hover, pressed and
#                   disabled images
#   BTN_HOLE.png    32 x 32 solid blue with a transparent 8 x 8 hole in the middle
import struct
import zlib


def png(path, w, h, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


png("BTN_COORD.png", 32, 32, lambda x, y: (64 + 4 * x, 64 + 4 * y, 255, 255))
for name, rgb in {"N": (200, 30, 30), "H": (30, 200, 30), "P": (30, 30, 200), "D": (200, 30, 200)}.items():
    png(f"BTN_{name}.png", 32, 32, lambda x, y, rgb=rgb: rgb + (255,))
png("BTN_HOLE.png", 32, 32,
    lambda x, y: (0, 0, 0, 0) if 12 <= x < 20 and 12 <= y < 20 else (30, 30, 200, 255))
