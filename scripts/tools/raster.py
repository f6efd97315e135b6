"""A small anti-aliased rasteriser and the file formats the resources need (.ico, .bmp, .png).

Pure Python on purpose: the art is drawn once, when a picture changes, and the generated files are
committed, so the build needs nothing beyond the resource compiler.

Shapes answer one question, whether a point lies inside; a canvas fills a shape by counting
sub-pixel samples, which gives anti-aliased edges. Colours are (r, g, b) or (r, g, b, a), 0..255.
Small icons read better drawn pixel by pixel, so a canvas also takes a grid of palette letters.
"""
import math
import struct
import zlib

SAMPLES = 4  # sub-samples per pixel side when a shape is filled


def rgba(colour, alpha=1.0):
    r, g, b = colour[:3]
    a = (colour[3] / 255.0 if len(colour) > 3 else 1.0) * alpha
    return (r, g, b, a)


def mix(c1, c2, t):
    """The colour t of the way from c1 to c2."""
    return tuple(round(a + (b - a) * t) for a, b in zip(c1[:3], c2[:3]))


def lighter(c, t):
    return mix(c, (255, 255, 255), t)


def darker(c, t):
    return mix(c, (0, 0, 0), t)


# --- shapes -----------------------------------------------------------------------------------


class Shape:
    def __or__(self, other):
        return Union(self, other)

    def __sub__(self, other):
        return Difference(self, other)

    def __and__(self, other):
        return Intersection(self, other)

    def moved(self, dx, dy):
        return Moved(self, dx, dy)


class Rect(Shape):
    """A rectangle with optionally rounded corners; edges on whole numbers are crisp."""

    def __init__(self, x0, y0, x1, y1, radius=0.0):
        self.x0, self.y0, self.x1, self.y1, self.r = x0, y0, x1, y1, radius
        self.bbox = (x0, y0, x1, y1)

    def contains(self, x, y):
        if not (self.x0 <= x <= self.x1 and self.y0 <= y <= self.y1):
            return False
        r = self.r
        if r <= 0:
            return True
        dx = max(self.x0 + r - x, x - (self.x1 - r), 0)
        dy = max(self.y0 + r - y, y - (self.y1 - r), 0)
        return dx * dx + dy * dy <= r * r


class Ellipse(Shape):
    def __init__(self, cx, cy, rx, ry=None):
        self.cx, self.cy, self.rx, self.ry = cx, cy, rx, rx if ry is None else ry
        self.bbox = (cx - rx, cy - self.ry, cx + rx, cy + self.ry)

    def contains(self, x, y):
        dx, dy = (x - self.cx) / self.rx, (y - self.cy) / self.ry
        return dx * dx + dy * dy <= 1.0


def Circle(cx, cy, r):
    return Ellipse(cx, cy, r)


class Polygon(Shape):
    """Filled with the non-zero rule."""

    def __init__(self, points):
        self.points = list(points)
        xs, ys = [p[0] for p in self.points], [p[1] for p in self.points]
        self.bbox = (min(xs), min(ys), max(xs), max(ys))

    def contains(self, x, y):
        winding = 0
        pts = self.points
        for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
            if y0 <= y < y1 or y1 <= y < y0:
                cross = (x1 - x0) * (y - y0) - (x - x0) * (y1 - y0)
                if y1 > y0 and cross > 0:
                    winding += 1
                elif y1 < y0 and cross < 0:
                    winding -= 1
        return winding != 0


class Stroke(Shape):
    """A polyline of the given width with round joins and caps."""

    def __init__(self, points, width):
        self.points, self.h = list(points), width / 2.0
        xs, ys = [p[0] for p in self.points], [p[1] for p in self.points]
        self.bbox = (min(xs) - self.h, min(ys) - self.h, max(xs) + self.h, max(ys) + self.h)

    def contains(self, x, y):
        h2 = self.h * self.h
        pts = self.points
        if len(pts) == 1:
            return (x - pts[0][0]) ** 2 + (y - pts[0][1]) ** 2 <= h2
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            vx, vy = x1 - x0, y1 - y0
            length2 = vx * vx + vy * vy
            t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - x0) * vx + (y - y0) * vy) / length2))
            px, py = x0 + t * vx - x, y0 + t * vy - y
            if px * px + py * py <= h2:
                return True
        return False


class Arc(Shape):
    """A ring of the given width around (cx, cy), from angle a0 to a1 in degrees (0 = right, 90 = up)."""

    def __init__(self, cx, cy, radius, width, a0=0.0, a1=360.0):
        self.cx, self.cy, self.r, self.h = cx, cy, radius, width / 2.0
        self.a0, self.a1 = a0 % 360.0, a1 - a0
        o = radius + self.h
        self.bbox = (cx - o, cy - o, cx + o, cy + o)

    def contains(self, x, y):
        dx, dy = x - self.cx, self.cy - y
        d = math.hypot(dx, dy)
        if abs(d - self.r) > self.h:
            return False
        if self.a1 >= 360.0:
            return True
        a = (math.degrees(math.atan2(dy, dx)) - self.a0) % 360.0
        return a <= self.a1


class Union(Shape):
    def __init__(self, *shapes):
        self.shapes = shapes
        self.bbox = (
            min(s.bbox[0] for s in shapes),
            min(s.bbox[1] for s in shapes),
            max(s.bbox[2] for s in shapes),
            max(s.bbox[3] for s in shapes),
        )

    def contains(self, x, y):
        return any(s.contains(x, y) for s in self.shapes)


class Difference(Shape):
    def __init__(self, a, b):
        self.a, self.b, self.bbox = a, b, a.bbox

    def contains(self, x, y):
        return self.a.contains(x, y) and not self.b.contains(x, y)


class Intersection(Shape):
    def __init__(self, a, b):
        self.a, self.b = a, b
        self.bbox = (max(a.bbox[0], b.bbox[0]), max(a.bbox[1], b.bbox[1]), min(a.bbox[2], b.bbox[2]),
                     min(a.bbox[3], b.bbox[3]))

    def contains(self, x, y):
        return self.a.contains(x, y) and self.b.contains(x, y)


class Moved(Shape):
    def __init__(self, shape, dx, dy):
        self.s, self.dx, self.dy = shape, dx, dy
        b = shape.bbox
        self.bbox = (b[0] + dx, b[1] + dy, b[2] + dx, b[3] + dy)

    def contains(self, x, y):
        return self.s.contains(x - self.dx, y - self.dy)


# --- paints -----------------------------------------------------------------------------------


def vertical(y0, c0, y1, c1):
    """A paint running from c0 at y0 to c1 at y1."""

    def paint(x, y):
        t = 0.0 if y1 == y0 else max(0.0, min(1.0, (y - y0) / (y1 - y0)))
        return mix(c0, c1, t)

    return paint


# --- canvas -----------------------------------------------------------------------------------


class Canvas:
    """Pixels as premultiplied (r, g, b, a) floats 0..1, row 0 at the top."""

    def __init__(self, width, height, ground=None):
        self.w, self.h = width, height
        g = [0.0, 0.0, 0.0, 0.0] if ground is None else [c / 255.0 for c in ground[:3]] + [1.0]
        self.px = [list(g) for _ in range(width * height)]

    def blend(self, x, y, colour, cover=1.0):
        if not (0 <= x < self.w and 0 <= y < self.h) or cover <= 0:
            return
        r, g, b, a = rgba(colour, cover)
        p = self.px[y * self.w + x]
        keep = 1.0 - a
        p[0] = r / 255.0 * a + p[0] * keep
        p[1] = g / 255.0 * a + p[1] * keep
        p[2] = b / 255.0 * a + p[2] * keep
        p[3] = a + p[3] * keep

    def fill(self, shape, paint, alpha=1.0):
        """Fills a shape with a colour or with a paint, a function of the pixel's centre."""
        x0, y0, x1, y1 = shape.bbox
        n = SAMPLES
        offsets = [(i + 0.5) / n for i in range(n)]
        for y in range(max(0, math.floor(y0)), min(self.h, math.ceil(y1) + 1)):
            for x in range(max(0, math.floor(x0)), min(self.w, math.ceil(x1) + 1)):
                inside = sum(1 for oy in offsets for ox in offsets if shape.contains(x + ox, y + oy))
                if inside:
                    colour = paint(x + 0.5, y + 0.5) if callable(paint) else paint
                    self.blend(x, y, colour, alpha * inside / (n * n))

    def grid(self, rows, palette, ox=0, oy=0):
        """Draws a picture given as rows of palette letters; '.' and ' ' leave the pixel alone."""
        for y, row in enumerate(rows):
            for x, ch in enumerate(row):
                if ch in ". ":
                    continue
                colour = palette[ch]
                if colour is None:
                    self.clear(ox + x, oy + y)
                else:
                    self.blend(ox + x, oy + y, colour)

    def clear(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = [0.0, 0.0, 0.0, 0.0]

    def alpha(self, x, y):
        return self.px[y * self.w + x][3]

    def knockout(self, badge, gap=1, fill_rows=False):
        """Clears a ring of `gap` pixels around the badge's pixels, then draws the badge on top,
        so an overlaid badge stands apart from the picture below it. With fill_rows, the whole span of
        each row between the badge's ends is cleared too, so nothing shows through its holes."""
        for y in range(self.h):
            solid = [x for x in range(self.w) if badge.alpha(x, y) >= 0.5]
            for x in range(self.w):
                if fill_rows and solid and solid[0] <= x <= solid[-1]:
                    self.clear(x, y)
                    continue
                if badge.alpha(x, y) >= 0.5:
                    continue
                near = any(
                    badge.alpha(x + dx, y + dy) >= 0.5
                    for dy in range(-gap, gap + 1)
                    for dx in range(-gap, gap + 1)
                    if 0 <= x + dx < badge.w and 0 <= y + dy < badge.h
                )
                if near:
                    self.clear(x, y)
        self.paste(badge)

    def paste(self, other, ox=0, oy=0, colour=None, alpha=1.0):
        """Draws another canvas over this one; with a colour, only its shape (a shadow, say)."""
        for y in range(other.h):
            for x in range(other.w):
                r, g, b, a = other.px[y * other.w + x]
                if a > 0:
                    c = colour or (r / a * 255.0, g / a * 255.0, b / a * 255.0)
                    self.blend(ox + x, oy + y, c, a * alpha)

    def scaled(self, factor):
        """Enlarged by whole pixels, for looking at small pictures."""
        out = Canvas(self.w * factor, self.h * factor)
        for y in range(out.h):
            for x in range(out.w):
                out.px[y * out.w + x] = list(self.px[(y // factor) * self.w + x // factor])
        return out

    def straight(self, x, y):
        """The pixel as straight (not premultiplied) 0..255 integers."""
        r, g, b, a = self.px[y * self.w + x]
        if a <= 0:
            return (0, 0, 0, 0)
        return tuple(min(255, round(c / a * 255.0)) for c in (r, g, b)) + (min(255, round(a * 255.0)),)

    def over(self, ground):
        """The opaque pixel over a ground colour, 0..255."""

        def at(x, y):
            r, g, b, a = self.px[y * self.w + x]
            return tuple(min(255, round((c + gc / 255.0 * (1.0 - a)) * 255.0)) for c, gc in zip((r, g, b), ground))

        return at


# --- files ------------------------------------------------------------------------------------


def png_bytes(canvas, ground=None):
    """A PNG of the canvas: RGBA, or RGB over a ground colour."""
    rows = []
    at = canvas.over(ground) if ground else canvas.straight
    for y in range(canvas.h):
        rows.append(b"\0" + b"".join(bytes(at(x, y)) for x in range(canvas.w)))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    colour_type = 2 if ground else 6
    header = struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
            + chunk(b"IEND", b""))


def dib32_bytes(canvas):
    """An icon image: BGRA rows bottom-up, then an AND mask that is set where the pixel is mostly clear."""
    w, h = canvas.w, canvas.h
    colour = b"".join(
        b"".join(bytes((p[2], p[1], p[0], p[3])) for p in (canvas.straight(x, y) for x in range(w)))
        for y in reversed(range(h))
    )
    stride = ((w + 31) // 32) * 4
    mask = bytearray()
    for y in reversed(range(h)):
        row = bytearray(stride)
        for x in range(w):
            if canvas.alpha(x, y) < 0.5:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + bytes(mask)


def ico_bytes(canvases):
    """An .ico of 32-bit images; 256-pixel images are stored as PNG, as the format allows."""
    images = [png_bytes(c) if c.w >= 256 else dib32_bytes(c) for c in canvases]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for c, data in zip(canvases, images):
        out += struct.pack("<BBBBHHII", c.w % 256, c.h % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def bmp24_bytes(canvas, ground):
    """A 24-bit .bmp of the canvas over a ground colour (rows bottom-up, padded to 4 bytes)."""
    w, h = canvas.w, canvas.h
    at = canvas.over(ground)
    pad = b"\0" * ((4 - (w * 3) % 4) % 4)
    pixels = b"".join(
        b"".join(bytes((c[2], c[1], c[0])) for c in (at(x, y) for x in range(w))) + pad for y in reversed(range(h))
    )
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return head + info + pixels
