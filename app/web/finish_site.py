#!/usr/bin/env python3
"""Finishes the web site folder after the game's files are in it.

    finish_site.py SITE_DIR

Draws the home-screen icons into SITE_DIR/icons/ (an SVG and PNGs, from one description of the
picture: a fish bowl hanging from three ropes) and writes SITE_DIR/sw.js from sw.js.in beside
this script, with the list of the site's files and a version that is a hash of all of them, so a
new build gets a new worker and a fresh cache. Standard library only; exits 1 with a message on
an error.
"""

import hashlib
import json
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# Files of the site that the worker does not cache: itself, and what a browser never asks for.
NOT_CACHED = {"sw.js"}

# The picture, in a unit square (x right, y down). Colours are (r, g, b, alpha) in 0..1.
SKY_TOP = (0.78, 0.90, 1.0, 1)
SKY_BOTTOM = (0.42, 0.66, 0.87, 1)
ROPE = (0.97, 0.97, 0.94, 1)
HANDLE = (0.13, 0.14, 0.17, 1)
CAP = (0.78, 0.17, 0.13, 1)
GLASS = (1, 1, 1, 0.30)
RIM = (1, 1, 1, 0.85)
WATER = (0.20, 0.52, 0.86, 0.85)
FISH = (1.0, 0.55, 0.12, 1)
EYE = (0.10, 0.10, 0.12, 1)
SHINE = (1, 1, 1, 0.75)

BOWL = (0.5, 0.63, 0.22)  # centre x, centre y, radius
WATER_LINE = 0.66
HANDLES = [(0.19, 0.22), (0.5, 0.13), (0.81, 0.22)]
KNOTS = [(0.39, 0.46), (0.5, 0.41), (0.61, 0.46)]


def Art():
    """The foreground shapes, back to front."""
    cx, cy, r = BOWL
    shapes = []
    for (hx, hy), (kx, ky) in zip(HANDLES, KNOTS):
        shapes.append(("line", (hx, hy, kx, ky, 0.022), ROPE))
    for hx, hy in HANDLES:
        shapes.append(("circle", (hx, hy + 0.012, 0.045), HANDLE))
        shapes.append(("rrect", (hx - 0.05, hy - 0.05, hx + 0.05, hy - 0.02, 0.01), CAP))
    shapes.append(("circle", (cx, cy, r), GLASS))
    shapes.append(("water", (cx, cy, r, WATER_LINE), WATER))
    shapes.append(("ellipse", (0.47, 0.725, 0.075, 0.047), FISH))
    shapes.append(("triangle", (0.535, 0.725, 0.60, 0.68, 0.60, 0.77), FISH))
    shapes.append(("circle", (0.435, 0.712, 0.011), EYE))
    shapes.append(("ring", (cx, cy, r, 0.014), RIM))
    shapes.append(("ellipse", (0.42, 0.535, 0.045, 0.022), SHINE))
    return shapes


# Signed distances (negative inside) in picture units.
def Distance(kind, p, x, y):
    if kind == "circle":
        cx, cy, r = p
        return math.hypot(x - cx, y - cy) - r
    if kind == "ring":
        cx, cy, r, w = p
        return abs(math.hypot(x - cx, y - cy) - r) - w / 2
    if kind == "water":
        cx, cy, r, line = p
        return max(math.hypot(x - cx, y - cy) - r, line - y)
    if kind == "ellipse":
        cx, cy, rx, ry = p
        return (math.hypot((x - cx) / rx, (y - cy) / ry) - 1) * min(rx, ry)
    if kind == "line":
        x0, y0, x1, y1, w = p
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - x0 - t * dx, y - y0 - t * dy) - w / 2
    if kind == "rrect":
        x0, y0, x1, y1, rad = p
        hx, hy = (x1 - x0) / 2 - rad, (y1 - y0) / 2 - rad
        qx, qy = abs(x - (x0 + x1) / 2) - hx, abs(y - (y0 + y1) / 2) - hy
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - rad
    if kind == "triangle":
        pts = [(p[0], p[1]), (p[2], p[3]), (p[4], p[5])]
        area = (pts[1][0] - pts[0][0]) * (pts[2][1] - pts[0][1]) - (pts[1][1] - pts[0][1]) * (pts[2][0] - pts[0][0])
        sign = 1 if area > 0 else -1
        d = -1e9
        for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
            ex, ey = bx - ax, by - ay
            d = max(d, sign * ((x - ax) * ey - (y - ay) * ex) / math.hypot(ex, ey))
        return d
    raise ValueError(kind)


def Bounds(kind, p):
    if kind in ("circle", "water"):
        return p[0] - p[2], p[1] - p[2], p[0] + p[2], p[1] + p[2]
    if kind == "ring":
        e = p[2] + p[3]
        return p[0] - e, p[1] - e, p[0] + e, p[1] + e
    if kind == "ellipse":
        return p[0] - p[2], p[1] - p[3], p[0] + p[2], p[1] + p[3]
    if kind == "line":
        w = p[4]
        return min(p[0], p[2]) - w, min(p[1], p[3]) - w, max(p[0], p[2]) + w, max(p[1], p[3]) + w
    if kind == "rrect":
        return p[0], p[1], p[2], p[3]
    if kind == "triangle":
        return min(p[0::2]), min(p[1::2]), max(p[0::2]), max(p[1::2])
    raise ValueError(kind)


def Render(size, maskable):
    """RGBA bytes of the icon. A maskable icon fills its square (the launcher cuts its own shape) and
    keeps the art inside the middle 80%; the plain one is a rounded square."""
    px = 1.0 / size
    pixels = [0.0] * (size * size * 4)  # premultiplied
    scale, offset = (0.8, 0.1) if maskable else (1.0, 0.0)

    def Paint(kind, p, colour, picture_space):
        x0, y0, x1, y1 = Bounds(kind, p)
        if picture_space:
            x0, y0, x1, y1 = (v * scale + offset for v in (x0, y0, x1, y1))
        i0, j0 = max(0, int((x0 - px) * size)), max(0, int((y0 - px) * size))
        i1, j1 = min(size, int((x1 + px) * size) + 2), min(size, int((y1 + px) * size) + 2)
        for j in range(j0, j1):
            y = (j + 0.5) * px
            if picture_space:
                y = (y - offset) / scale
            for i in range(i0, i1):
                x = (i + 0.5) * px
                if picture_space:
                    x = (x - offset) / scale
                d = Distance(kind, p, x, y) * (scale if picture_space else 1)
                cover = min(1.0, max(0.0, 0.5 - d / px))
                if cover <= 0:
                    continue
                c = colour(y) if callable(colour) else colour
                a = c[3] * cover
                k = (j * size + i) * 4
                keep = 1 - a
                pixels[k] = c[0] * a + pixels[k] * keep
                pixels[k + 1] = c[1] * a + pixels[k + 1] * keep
                pixels[k + 2] = c[2] * a + pixels[k + 2] * keep
                pixels[k + 3] = a + pixels[k + 3] * keep

    def Sky(y):
        return tuple(t + (b - t) * y for t, b in zip(SKY_TOP, SKY_BOTTOM))

    if maskable:
        Paint("rrect", (0, 0, 1, 1, 0), Sky, False)
    else:
        Paint("rrect", (0, 0, 1, 1, 0.18), Sky, False)
    for kind, p, colour in Art():
        Paint(kind, p, colour, True)

    out = bytearray(size * size * 4)
    for k in range(0, len(pixels), 4):
        a = pixels[k + 3]
        if a > 0:
            for c in range(3):
                out[k + c] = min(255, round(pixels[k + c] / a * 255))
        out[k + 3] = min(255, round(a * 255))
    return bytes(out)


def Shrink(rgba, size, new_size):
    """Area-averaged downscale of premultiplied colour, for the smaller icons."""
    out = bytearray(new_size * new_size * 4)
    ratio = size / new_size
    for j in range(new_size):
        sy0, sy1 = int(j * ratio), max(int(j * ratio) + 1, int((j + 1) * ratio))
        for i in range(new_size):
            sx0, sx1 = int(i * ratio), max(int(i * ratio) + 1, int((i + 1) * ratio))
            acc = [0.0, 0.0, 0.0, 0.0]
            n = 0
            for y in range(sy0, sy1):
                for x in range(sx0, sx1):
                    k = (y * size + x) * 4
                    a = rgba[k + 3]
                    acc[0] += rgba[k] * a
                    acc[1] += rgba[k + 1] * a
                    acc[2] += rgba[k + 2] * a
                    acc[3] += a
                    n += 1
            k = (j * new_size + i) * 4
            if acc[3] > 0:
                for c in range(3):
                    out[k + c] = min(255, round(acc[c] / acc[3]))
            out[k + 3] = round(acc[3] / n)
    return bytes(out)


def Png(rgba, size):
    def Chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(b"\x00" + rgba[y * size * 4:(y + 1) * size * 4] for y in range(size))
    return (b"\x89PNG\r\n\x1a\n" + Chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            Chunk(b"IDAT", zlib.compress(rows, 9)) + Chunk(b"IEND", b""))


def Svg():
    def Colour(c):
        return 'fill="rgb(%d,%d,%d)" fill-opacity="%.2f"' % (c[0] * 255, c[1] * 255, c[2] * 255, c[3])

    parts = ['<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1">',
             '<defs><linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">'
             '<stop offset="0" stop-color="rgb(%d,%d,%d)"/><stop offset="1" stop-color="rgb(%d,%d,%d)"/>'
             '</linearGradient></defs>' % (tuple(v * 255 for v in SKY_TOP[:3]) + tuple(v * 255 for v in SKY_BOTTOM[:3])),
             '<rect width="1" height="1" rx="0.18" fill="url(#sky)"/>']
    for kind, p, c in Art():
        if kind == "circle":
            parts.append('<circle cx="%g" cy="%g" r="%g" %s/>' % (p + (Colour(c),)))
        elif kind == "ring":
            parts.append('<circle cx="%g" cy="%g" r="%g" fill="none" stroke="rgb(%d,%d,%d)" stroke-opacity="%.2f" '
                         'stroke-width="%g"/>' % (p[0], p[1], p[2], c[0] * 255, c[1] * 255, c[2] * 255, c[3], p[3]))
        elif kind == "water":
            cx, cy, r, line = p
            half = math.sqrt(r * r - (line - cy) ** 2)
            # From the right end of the water line clockwise under the bottom to its left end.
            large = 1 if line < cy else 0
            parts.append('<path d="M%g %g A%g %g 0 %d 1 %g %g Z" %s/>' % (cx + half, line, r, r, large, cx - half, line,
                                                                          Colour(c)))
        elif kind == "ellipse":
            parts.append('<ellipse cx="%g" cy="%g" rx="%g" ry="%g" %s/>' % (p + (Colour(c),)))
        elif kind == "line":
            parts.append('<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="rgb(%d,%d,%d)" stroke-width="%g" '
                         'stroke-linecap="round"/>' % (p[0], p[1], p[2], p[3], c[0] * 255, c[1] * 255, c[2] * 255, p[4]))
        elif kind == "rrect":
            parts.append('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" %s/>' %
                         (p[0], p[1], p[2] - p[0], p[3] - p[1], p[4], Colour(c)))
        elif kind == "triangle":
            parts.append('<polygon points="%g,%g %g,%g %g,%g" %s/>' % (p + (Colour(c),)))
    parts.append("</svg>\n")
    return "\n".join(parts)


def WriteIfChanged(path, data):
    if isinstance(data, str):
        data = data.encode()
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    with open(path, "wb") as f:
        f.write(data)


def DrawIcons(site):
    icons = os.path.join(site, "icons")
    os.makedirs(icons, exist_ok=True)
    WriteIfChanged(os.path.join(icons, "icon.svg"), Svg())
    # Drawing takes a few seconds in plain Python: only when this script is newer than the icons.
    names = ["icon-512.png", "icon-192.png", "icon-180.png", "icon-maskable-512.png"]
    paths = [os.path.join(icons, n) for n in names]
    me = os.path.getmtime(os.path.abspath(__file__))
    if all(os.path.exists(p) and os.path.getmtime(p) >= me for p in paths):
        return
    big = Render(512, maskable=False)
    WriteIfChanged(paths[0], Png(big, 512))
    WriteIfChanged(paths[1], Png(Shrink(big, 512, 192), 192))
    WriteIfChanged(paths[2], Png(Shrink(big, 512, 180), 180))
    WriteIfChanged(paths[3], Png(Render(512, maskable=True), 512))


def SiteFiles(site):
    files = []
    for root, dirs, names in os.walk(site):
        dirs.sort()
        for name in sorted(names):
            rel = os.path.relpath(os.path.join(root, name), site).replace(os.sep, "/")
            if rel not in NOT_CACHED:
                files.append(rel)
    return files


def WriteWorker(site):
    files = SiteFiles(site)
    if "index.html" not in files:
        raise RuntimeError("%s has no index.html" % site)
    digest = hashlib.sha256()
    for rel in files:
        digest.update(rel.encode() + b"\0")
        with open(os.path.join(site, rel), "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                digest.update(block)
    with open(os.path.join(HERE, "sw.js.in"), encoding="utf-8") as f:
        template = f.read()
    worker = template.replace("@VERSION@", digest.hexdigest()[:16]).replace("@FILES@", json.dumps(files))
    WriteIfChanged(os.path.join(site, "sw.js"), worker)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: finish_site.py SITE_DIR\n")
        return 2
    site = argv[1]
    if not os.path.isdir(site):
        sys.stderr.write("finish_site.py: %s is not a folder\n" % site)
        return 1
    try:
        DrawIcons(site)
        WriteWorker(site)
    except (OSError, RuntimeError) as e:
        sys.stderr.write("finish_site.py: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
