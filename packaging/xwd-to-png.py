#!/usr/bin/env python3
"""Converts an X window dump (such as the screen file Xvfb -fbdir keeps) to PNG.

    xwd-to-png.py SCREEN.xwd SHOT.png

Only the true-colour layouts an X server uses for depth 24 are read (ZPixmap,
16/24/32 bits a pixel, either byte order): enough for a screenshot without ImageMagick.
"""
import struct
import sys
import zlib


def shift_of(mask):
    return (mask & -mask).bit_length() - 1 if mask else 0


def main(src, dst):
    data = open(src, "rb").read()
    h = struct.unpack(">25I", data[:100])
    header_size, width, height = h[0], h[4], h[5]
    byte_order, bpp, bytes_per_line = h[7], h[11], h[12]
    masks = h[14:17]
    ncolors = h[19]
    if h[2] != 2 or bpp not in (16, 24, 32):
        sys.exit(f"{src}: not a true-colour ZPixmap dump (format {h[2]}, {bpp} bits a pixel)")
    order = "little" if byte_order == 0 else "big"
    step = bpp // 8
    pixels = data[header_size + 12 * ncolors:]
    rows = []
    channels = [(m, shift_of(m), 255 / (m >> shift_of(m)) if m else 0) for m in masks]
    for y in range(height):
        line = pixels[y * bytes_per_line:y * bytes_per_line + width * step]
        out = bytearray(b"\0")  # filter type: none
        for x in range(0, width * step, step):
            v = int.from_bytes(line[x:x + step], order)
            for m, s, scale in channels:
                out.append(round(((v & m) >> s) * scale))
        rows.append(bytes(out))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(dst, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(b"".join(rows), 6)))
        f.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
