#!/usr/bin/env python3
"""Makes the picture files the kit's image tests read, and the pixels each must give.

Every PNG colour type and bit depth is written here by hand (zlib and the PNG chunk layout, rows
filtered with each of the five filters in turn, Adam7 interlacing), from pixels chosen here, so
what a decoder must give is known without trusting another decoder. The GIF, BMP and JPEG files
are made from PNGs by ImageMagick's convert. Beside each NAME.EXT goes NAME.rgba: the pixels the
kit must give, row after row from the top, 4 bytes each (red, green, blue, alpha, alpha straight).
For a JPEG that is ImageMagick's own decoding, which the kit must come close to, not match.

    python3 tests/data/images/make_images.py [DIR]      (DIR: this script's folder)
"""
import os
import struct
import subprocess
import sys
import zlib

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 13, 11  # odd, so rows end mid-byte at low bit depths and Adam7 passes are uneven


def chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filtered(rows, bpp):
    """Each row filtered with filter (row number % 5): None, Sub, Up, Average and Paeth."""
    out, previous = bytearray(), bytes(len(rows[0])) if rows else b""
    for number, row in enumerate(rows):
        kind = number % 5
        line = bytearray()
        for i, value in enumerate(row):
            a = row[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            predictor = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
            line.append((value - predictor) & 0xFF)
        out += bytes([kind]) + line
        previous = row
    return bytes(out)


def pack_row(samples, depth):
    """One row of samples at a bit depth of 1, 2, 4, 8 or 16."""
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    per_byte, out = 8 // depth, bytearray()
    for i in range(0, len(samples), per_byte):
        group = samples[i:i + per_byte] + [0] * (per_byte - len(samples[i:i + per_byte]))
        byte = 0
        for s in group:
            byte = (byte << depth) | s
        out.append(byte)
    return bytes(out)


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2)]


def write_png(name, colour_type, depth, samples, width=WIDTH, height=HEIGHT, palette=None,
              transparency=None, interlaced=False):
    """samples[y][x] is the list of the pixel's channel values at `depth`."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    bpp = max(1, channels * depth // 8)
    passes = ADAM7 if interlaced else [(0, 0, 1, 1)]
    data = b""
    for x0, y0, dx, dy in passes:
        columns = range(x0, width, dx)
        rows = [pack_row([v for x in columns for v in samples[y][x]], depth)
                for y in range(y0, height, dy)]
        if rows and rows[0]:
            data += filtered(rows, bpp)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth,
                                                            colour_type, 0, 0, int(interlaced)))
    if palette is not None:
        png += chunk(b"PLTE", bytes(v for rgb in palette for v in rgb))
    if transparency is not None:
        png += chunk(b"tRNS", transparency)
    png += chunk(b"IDAT", zlib.compress(data, 9)) + chunk(b"IEND", b"")
    with open(os.path.join(OUT, name + ".png"), "wb") as f:
        f.write(png)


def write_expected(name, pixels):
    """pixels[y][x] = (r, g, b, a), 8 bits each."""
    with open(os.path.join(OUT, name + ".rgba"), "wb") as f:
        f.write(bytes(v for row in pixels for p in row for v in p))


def value(x, y, channel, top):
    """A pattern that changes in every direction and reaches 0 and `top`."""
    v = (x * 37 + y * 91 + channel * 53 + x * y * 7) % (top + 1)
    if (x + y + channel) % 11 == 0:
        v = top
    if (x * 3 + y + channel) % 13 == 0:
        v = 0
    return v


def scale_to_8(v, depth):
    return v >> 8 if depth == 16 else v * 255 // ((1 << depth) - 1)


def grey_images():
    for depth in (1, 2, 4, 8, 16):
        top = (1 << depth) - 1
        samples = [[[value(x, y, 0, top)] for x in range(WIDTH)] for y in range(HEIGHT)]
        key = value(3, 2, 0, top)
        expected = [[(scale_to_8(s[0], depth),) * 3 + (0 if s[0] == key else 255,) for s in row]
                    for row in samples]
        write_png(f"grey-{depth}-trns", 0, depth, samples, transparency=struct.pack(">H", key))
        write_expected(f"grey-{depth}-trns", expected)
        write_png(f"grey-{depth}-interlaced", 0, depth, samples, interlaced=True)
        write_expected(f"grey-{depth}-interlaced",
                       [[p[:3] + (255,) for p in row] for row in expected])


def colour_images():
    for depth in (8, 16):
        top = (1 << depth) - 1
        rgb = [[[value(x, y, c, top) for c in range(3)] for x in range(WIDTH)]
               for y in range(HEIGHT)]
        key = rgb[4][5]
        write_png(f"rgb-{depth}-trns", 2, depth, rgb, transparency=struct.pack(">HHH", *key))
        write_expected(f"rgb-{depth}-trns", [[tuple(scale_to_8(v, depth) for v in s) +
                                              (0 if s == key else 255,) for s in row]
                                             for row in rgb])
        grey_alpha = [[[value(x, y, 0, top), value(x, y, 3, top)] for x in range(WIDTH)]
                      for y in range(HEIGHT)]
        for interlaced in (False, True):
            suffix = "-interlaced" if interlaced else ""
            write_png(f"grey-alpha-{depth}{suffix}", 4, depth, grey_alpha, interlaced=interlaced)
            write_expected(f"grey-alpha-{depth}{suffix}",
                           [[(scale_to_8(s[0], depth),) * 3 + (scale_to_8(s[1], depth),)
                             for s in row] for row in grey_alpha])
            rgba = [[[value(x, y, c, top) for c in range(4)] for x in range(WIDTH)]
                    for y in range(HEIGHT)]
            write_png(f"rgba-{depth}{suffix}", 6, depth, rgba, interlaced=interlaced)
            write_expected(f"rgba-{depth}{suffix}",
                           [[tuple(scale_to_8(v, depth) for v in s) for s in row] for row in rgba])


def palette_images():
    for depth in (1, 2, 4, 8):
        count = 1 << depth
        palette = [((i * 73) % 256, (i * 151 + 40) % 256, (i * 31 + 200) % 256)
                   for i in range(count)]
        # Fewer alpha values than entries: the rest are opaque.
        alphas = [(i * 97) % 256 for i in range(max(1, count - 1))]
        samples = [[[value(x, y, 0, count - 1)] for x in range(WIDTH)] for y in range(HEIGHT)]
        expected = [[palette[s[0]] + (alphas[s[0]] if s[0] < len(alphas) else 255,)
                     for s in row] for row in samples]
        for interlaced in (False, True):
            name = f"palette-{depth}-trns" + ("-interlaced" if interlaced else "")
            write_png(name, 3, depth, samples, palette=palette, transparency=bytes(alphas),
                      interlaced=interlaced)
            write_expected(name, expected)


def tiny_images():
    """A 1 x 1 picture, interlaced, in which six of the seven passes are empty."""
    write_png("one-pixel-interlaced", 6, 8, [[[10, 20, 30, 40]]], width=1, height=1,
              interlaced=True)
    write_expected("one-pixel-interlaced", [[(10, 20, 30, 40)]])


def convert(*args):
    subprocess.run(["convert", *args], check=True)


def other_formats():
    """GIF, BMP and JPEG, made from PNGs by ImageMagick."""
    # A picture of few colours with transparent parts, exact in GIF and BMP.
    colours = [(200, 30, 40), (20, 160, 60), (250, 220, 10), (30, 40, 200), (0, 0, 0)]
    pixels = [[colours[(x // 3 + y // 2) % len(colours)] + (255,) for x in range(WIDTH)]
              for y in range(HEIGHT)]
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if (x - 6) ** 2 + (y - 5) ** 2 < 9:
                pixels[y][x] = (0, 0, 0, 0)
    write_png("source-few-colours", 6, 8, [[list(p) for p in row] for row in pixels])
    source = os.path.join(OUT, "source-few-colours.png")
    convert(source, os.path.join(OUT, "few-colours.gif"))
    write_expected("few-colours", pixels)
    convert(source, "-interlace", "GIF", os.path.join(OUT, "few-colours-interlaced.gif"))
    write_expected("few-colours-interlaced", pixels)
    convert(source, "-define", "bmp:format=bmp4", os.path.join(OUT, "alpha-32.bmp"))
    write_expected("alpha-32", pixels)
    convert(source, "-background", "white", "-alpha", "remove", "-type", "TrueColor",
            os.path.join(OUT, "colour-24.bmp"))
    write_expected("colour-24", [[p[:3] + (255,) if p[3] else (255, 255, 255, 255) for p in row]
                                 for row in pixels])
    convert(source, "-background", "white", "-alpha", "remove", "-type", "Palette",
            os.path.join(OUT, "palette-8.bmp"))
    write_expected("palette-8", [[p[:3] + (255,) if p[3] else (255, 255, 255, 255) for p in row]
                                 for row in pixels])
    os.remove(source)

    # Smooth colours, as a photograph has them, for JPEG.
    w, h = 40, 24
    smooth = [[[(x * 6 + y * 2) % 256, (y * 10 + 30) % 256, (x * y // 4 + 90) % 256]
               for x in range(w)] for y in range(h)]
    write_png("source-smooth", 2, 8, smooth, width=w, height=h)
    source = os.path.join(OUT, "source-smooth.png")
    for name, options in (("photo-420", ["-sampling-factor", "2x2"]),
                          ("photo-444-progressive", ["-sampling-factor", "1x1", "-interlace",
                                                     "JPEG"]),
                          ("photo-grey", ["-colorspace", "Gray"])):
        target = os.path.join(OUT, name + ".jpg")
        convert(source, "-quality", "92", *options, "-strip", target)
        convert(target, "-depth", "8", "-alpha", "on", "rgba:" + os.path.join(OUT, name + ".rgba"))
    os.remove(source)


if __name__ == "__main__":
    grey_images()
    colour_images()
    palette_images()
    tiny_images()
    other_formats()
