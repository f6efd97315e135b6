#!/usr/bin/env python3
"""Draws the door tree's icons and the main dialog's artwork into app/res/.

    make_art.py [folder]           writes the .ico and .bmp files (default: app/res)
    make_art.py --sheet out.png    also writes a contact sheet of everything, enlarged, to look at

The tree shows its icons at 16 x 16, so those are drawn pixel by pixel; the larger sizes are drawn
with anti-aliased shapes. Run it after changing a picture; the generated files are committed.
"""
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from raster import (Arc, Canvas, Circle, Ellipse, Polygon, Rect, Stroke, bmp24_bytes, darker,  # noqa: E402
                    ico_bytes, lighter, mix, png_bytes, vertical)

BUTTON_FACE = (240, 240, 240)  # the dialog's ground around the buttons' rounded corners
WHITE = (255, 255, 255)

OUTLINE = (44, 52, 64)
SCREEN = ((168, 214, 252), (96, 166, 236), (48, 116, 206))
CHIN = (206, 211, 218)
STAND = (122, 130, 141)

GREEN = {"fill": (46, 166, 80), "rim": (24, 112, 48), "light": (112, 206, 130)}
RED = {"fill": (222, 58, 52), "rim": (150, 28, 26), "light": (246, 128, 118)}

DOOR = {
    "yellow": {"outline": (140, 96, 8), "light": (255, 226, 110), "mid": (246, 196, 46), "dark": (214, 156, 20)},
    "green": {"outline": (26, 96, 40), "light": (128, 210, 128), "mid": (66, 174, 80), "dark": (42, 136, 58)},
    "red": {"outline": (124, 22, 20), "light": (246, 132, 120), "mid": (220, 64, 54), "dark": (176, 38, 32)},
}
STEEL = {"outline": (64, 70, 82), "light": (214, 219, 226), "mid": (168, 175, 186), "dark": (122, 130, 142)}
GOLD = {"outline": (120, 84, 8), "light": (255, 222, 110), "mid": (242, 186, 40), "dark": (204, 142, 18)}


# --- 16 x 16 pictures, pixel by pixel ----------------------------------------------------------

COMPUTER_16 = [
    "................",
    "kkkkkkkkkkkkkk..",
    "kLLLAAAAAAAAAk..",
    "kLAAAAAAAAAAAk..",
    "kAAAAAAAAAAAAk..",
    "kBBBBBBBBBBBBk..",
    "kBBBBBBBBBBBBk..",
    "kCCCCCCCCCCCCk..",
    "kCCCCCCCCCCCCk..",
    "kggggggggggggk..",
    "kkkkkkkkkkkkkk..",
    ".....kssk.......",
    "...kkkkkkkk.....",
    "...kkkkkkkk.....",
    "................",
    "................",
]
COMPUTER_PALETTE = {"k": OUTLINE, "L": lighter(SCREEN[0], 0.5), "A": SCREEN[0], "B": SCREEN[1], "C": SCREEN[2],
                    "g": CHIN, "s": STAND}

CONTROLLER_16 = [
    "................",
    "..k..k..k..k....",
    "kkkkkkkkkkkkkk..",
    "kHHHHHHHHHHHHk..",
    "kbbbbbbbbbbbbk..",
    "kbddddddddddbk..",
    "kbdeeeeeeeedbk..",
    "kbddddddddddbk..",
    "kbbbbbbbbbbbbk..",
    "kbGbAbbbbbbbbk..",
    "kbbbbbbbbbbbbk..",
    "kssssssssssssk..",
    "kkkkkkkkkkkkkk..",
    "..k..k..k..k....",
    "................",
    "................",
]
CONTROLLER_PALETTE = {"k": OUTLINE, "H": (238, 241, 245), "b": (208, 213, 220), "s": (166, 173, 184),
                      "d": (40, 54, 66), "e": (92, 196, 120), "G": (40, 200, 80), "A": (250, 170, 30)}

TICK_9 = [
    "..ooooo..",
    ".offfffo.",
    "offfffWfo",
    "offffWWfo",
    "ofWfWWffo",
    "ofWWWfffo",
    "offWffffo",
    ".offfffo.",
    "..ooooo..",
]
CROSS_9 = [
    "..ooooo..",
    ".offfffo.",
    "ofWWfWWfo",
    "offWWWffo",
    "offfWfffo",
    "offWWWffo",
    "ofWWfWWfo",
    ".offfffo.",
    "..ooooo..",
]

DOOR_CLOSED_16 = [
    "...kkkkkkkkkk...",
    "...kYYYYYYYsk...",
    "...kYdddddYsk...",
    "...kYdPPPlYsk...",
    "...kYdPPPlYsk...",
    "...kYdPPPlYsk...",
    "...kYlllllYsk...",
    "...kYYYYYYnsk...",
    "...kYYYYYYnsk...",
    "...kYdddddYsk...",
    "...kYdPPPlYsk...",
    "...kYdPPPlYsk...",
    "...kYdPPPlYsk...",
    "...kYlllllYsk...",
    "...kYYYYYYYsk...",
    "...kkkkkkkkkk...",
]

# The leaf swings out towards the viewer on the left, so its free edge looks taller than its hinge.
DOOR_OPEN_16 = [
    ".kkkk...........",
    ".kLLYkkk........",
    ".kLLYYYskkkkkkk.",
    ".kLLYYYskDDDDDk.",
    ".kLLYYYskDDDDDk.",
    ".kLLYYYskDDDDDk.",
    ".kLLYYYskDDDDDk.",
    ".kLLYYYskDDDDDk.",
    ".knLYYYskDDDDDk.",
    ".knLYYYskDDDDDk.",
    ".kLLYYYskDDDDDk.",
    ".kLLYYYskDDDDDk.",
    ".kLLYYYskFFFFFk.",
    ".kLLYYYskFFFFFk.",
    ".kLLYkkkkkkkkkk.",
    ".kkkk...........",
]

PADLOCK_CLOSED_8 = [
    "..ssss..",
    ".sS..Ss.",
    ".s....s.",
    ".s....s.",
    "kkkkkkkk",
    "kLLLLLLk",
    "kMMooMMk",
    "kMMooMMk",
    "kddddddk",
    "kkkkkkkk",
]
PADLOCK_OPEN_8 = [
    "..ssss..",
    ".sS..Ss.",
    ".s....s.",
    ".s......",
    ".s......",
    "kkkkkkkk",
    "kLLLLLLk",
    "kMMooMMk",
    "kMMooMMk",
    "kddddddk",
    "kkkkkkkk",
]


def door_palette(tone):
    return {"k": tone["outline"], "L": tone["light"], "Y": tone["mid"], "P": mix(tone["mid"], tone["light"], 0.35),
            "d": tone["dark"], "l": tone["light"], "s": tone["dark"], "n": tone["outline"], "D": (58, 50, 44),
            "F": (112, 100, 88)}


def padlock_palette(body, shackle):
    return {"k": body["outline"], "L": body["light"], "M": body["mid"], "d": body["dark"],
            "o": body["outline"], "s": shackle["outline"], "S": shackle["mid"]}


def badge_palette(tone):
    return {"o": tone["rim"], "f": tone["fill"], "W": WHITE}


def with_badge(base_rows, base_palette, badge_rows, badge_palette_, size=16):
    picture = Canvas(size, size)
    picture.grid(base_rows, base_palette)
    badge = Canvas(size, size)
    badge.grid(badge_rows, badge_palette_, size - len(badge_rows[0]), size - len(badge_rows))
    picture.knockout(badge)
    return picture


# --- anti-aliased pictures ----------------------------------------------------------------------


def framed(canvas, shape_at, tone_outline, paint, width=1.0):
    """A shape with an outline: the outline colour, then the fill inset by `width`."""
    canvas.fill(shape_at(0), tone_outline)
    canvas.fill(shape_at(width), paint)


def padlock(canvas, cx, top, w, body, shackle, open_=False, outline=True, keyhole=None, alpha=1.0, cut=False):
    """A padlock whose body is w wide, centred on cx, with its closed shackle's top at `top`. Open, the
    shackle stands higher, with its right leg out of the body. The keyhole is cut out when `cut` is set (the
    ground shows through), else drawn in `keyhole` or the body's outline colour."""
    radius, thick, leg = w * 0.29, max(1.6, w * 0.15), w * 0.2
    body_top = top + thick / 2 + radius + leg
    arc_y = body_top - leg - (w * 0.26 if open_ else 0.0)
    body_h = w * 0.8
    right_end = arc_y + leg * 0.5 if open_ else body_top + 1

    def shackle_shape(grow):
        width = thick + 2 * grow
        return (Arc(cx, arc_y, radius, width, 0, 180) | Stroke([(cx - radius, arc_y), (cx - radius, body_top + 1)], width)
                | Stroke([(cx + radius, arc_y), (cx + radius, right_end)], width))

    def body_shape(grow):
        return Rect(cx - w / 2 - grow, body_top - grow, cx + w / 2 + grow, body_top + body_h + grow, w * 0.14 + grow)

    hole = keyhole_shape(cx, body_top + body_h * 0.4, w)
    if outline:
        canvas.fill(shackle_shape(1.0), shackle["outline"], alpha)
    canvas.fill(shackle_shape(0), vertical(arc_y - radius, shackle["light"], body_top, shackle["mid"]), alpha)
    if outline:
        canvas.fill(body_shape(1.0), body["outline"], alpha)
    fill = vertical(body_top, body["light"], body_top + body_h, body["dark"])
    canvas.fill(body_shape(0) - hole if cut else body_shape(0), fill, alpha)
    if not cut:
        canvas.fill(hole, keyhole or body["outline"], alpha)
    return body_top + body_h


def keyhole_shape(cx, cy, w):
    r = w * 0.1
    return Circle(cx, cy, r) | Polygon([(cx - r * 0.55, cy), (cx + r * 0.55, cy), (cx + r * 0.85, cy + r * 2.6),
                                        (cx - r * 0.85, cy + r * 2.6)])


def tick_badge(size, tone, kind, cx, cy, r):
    badge = Canvas(size, size)
    badge.fill(Circle(cx, cy, r), tone["rim"])
    badge.fill(Circle(cx, cy, r - 1), vertical(cy - r, tone["light"], cy + r, tone["fill"]))
    k = r * 0.5
    width = max(1.8, r * 0.34)
    if kind == "tick":
        badge.fill(Stroke([(cx - k, cy + k * 0.05), (cx - k * 0.25, cy + k * 0.75), (cx + k * 0.95, cy - k * 0.7)],
                          width), WHITE)
    else:
        badge.fill(Stroke([(cx - k * 0.75, cy - k * 0.75), (cx + k * 0.75, cy + k * 0.75)], width), WHITE)
        badge.fill(Stroke([(cx - k * 0.75, cy + k * 0.75), (cx + k * 0.75, cy - k * 0.75)], width), WHITE)
    return badge


def computer(canvas, x0, y0, w, h):
    """A monitor on a stand in the box (x0, y0, w, h); the screen takes most of the height."""
    screen_h = round(h * 0.74)
    framed(canvas, lambda g: Rect(x0 + g, y0 + g, x0 + w - g, y0 + screen_h - g, max(1.0, w * 0.06) - g / 2),
           OUTLINE, CHIN)
    inset = max(2, round(w * 0.07))
    canvas.fill(Rect(x0 + inset, y0 + inset, x0 + w - inset, y0 + screen_h - inset * 1.9),
                vertical(y0, SCREEN[0], y0 + screen_h, SCREEN[2]))
    glare = Polygon([(x0 + inset, y0 + inset), (x0 + w * 0.5, y0 + inset), (x0 + inset, y0 + screen_h * 0.6)])
    canvas.fill(glare, WHITE, 0.18)
    neck_w = w * 0.16
    cx = x0 + w / 2
    canvas.fill(Rect(cx - neck_w / 2, y0 + screen_h, cx + neck_w / 2, y0 + h - h * 0.1),
                vertical(y0 + screen_h, darker(STAND, 0.3), y0 + h, STAND))
    canvas.fill(Rect(cx - w * 0.3, y0 + h - h * 0.12, cx + w * 0.3, y0 + h, h * 0.05), OUTLINE)


def controller(canvas, x0, y0, w, h):
    """A controller enclosure: terminals above and below, a display and status lights on the front."""
    u = w / 28
    for i in range(4):
        tx = x0 + w * (0.2 + 0.2 * i)
        canvas.fill(Rect(tx - u * 1.2, y0, tx + u * 1.2, y0 + h), OUTLINE)
    top, bottom = y0 + h * 0.14, y0 + h * 0.86
    framed(canvas, lambda g: Rect(x0 + g, top + g, x0 + w - g, bottom - g, u * 2 - g / 2), OUTLINE,
           vertical(top, (240, 243, 247), bottom, (170, 177, 188)))
    canvas.fill(Rect(x0 + u * 3, top + (bottom - top) * 0.2, x0 + w - u * 3, top + (bottom - top) * 0.5, u),
                (40, 54, 66))
    canvas.fill(Rect(x0 + u * 5, top + (bottom - top) * 0.3, x0 + w - u * 9, top + (bottom - top) * 0.4),
                (92, 196, 120))
    for i, colour in enumerate(((40, 200, 80), (250, 170, 30))):
        canvas.fill(Circle(x0 + u * (5 + 4.5 * i), top + (bottom - top) * 0.72, u * 1.4), colour)


def door(canvas, x0, y0, w, h, tone):
    framed(canvas, lambda g: Rect(x0 + g, y0 + g, x0 + w - g, y0 + h - g, 0), tone["outline"],
           vertical(y0, tone["light"], y0 + h, tone["mid"]))
    px0, px1 = x0 + w * 0.2, x0 + w * 0.72
    for top, bottom in ((0.09, 0.44), (0.56, 0.91)):
        panel = Rect(px0, y0 + h * top, px1, y0 + h * bottom)
        canvas.fill(panel, tone["dark"])
        canvas.fill(Rect(px0 + 1, y0 + h * top + 1, px1, y0 + h * bottom), tone["light"])
        canvas.fill(Rect(px0 + 1, y0 + h * top + 1, px1 - 1, y0 + h * bottom - 1), tone["mid"])
    canvas.fill(Circle(x0 + w * 0.82, y0 + h * 0.5, max(1.0, w * 0.06)), tone["outline"])


def open_door(canvas, x0, y0, w, h, tone):
    """A frame with a dark opening and the leaf swung out towards the viewer on the left."""
    hinge = x0 + w * 0.4
    fy0, fy1 = y0 + h * 0.12, y0 + h * 0.9
    framed(canvas, lambda g: Rect(hinge + g, fy0 + g, x0 + w - g, fy1 - g), tone["outline"],
           vertical(fy0, (50, 44, 38), fy1, (112, 100, 88)))
    leaf = [(x0, y0), (hinge, fy0), (hinge, fy1), (x0, y0 + h)]
    canvas.fill(Polygon(leaf), tone["outline"])
    inner = [(x0 + 1, y0 + 1.6), (hinge - 1, fy0 + 1.3), (hinge - 1, fy1 - 1.3), (x0 + 1, y0 + h - 1.6)]
    canvas.fill(Polygon(inner), vertical(y0, tone["light"], y0 + h, tone["dark"]))
    canvas.fill(Ellipse(x0 + w * 0.08, y0 + h * 0.52, max(0.8, w * 0.04), max(1.0, w * 0.06)), tone["outline"])


def tree_icon_32(kind):
    c = Canvas(32, 32)
    if kind in ("host_ok", "host_bad"):
        computer(c, 0, 2, 27, 24)
        badge = tick_badge(32, GREEN if kind == "host_ok" else RED, "tick" if kind == "host_ok" else "cross",
                           24, 24, 7.5)
    elif kind in ("ctrl_ok", "ctrl_bad"):
        controller(c, 0, 3, 27, 23)
        badge = tick_badge(32, GREEN if kind == "ctrl_ok" else RED, "tick" if kind == "ctrl_ok" else "cross",
                           24, 24, 7.5)
    elif kind == "door_open":
        open_door(c, 4, 0, 26, 32, DOOR["yellow"])
        return c
    else:
        tone = {"door_closed": "yellow", "door_unlocked": "green", "door_locked": "red"}[kind]
        door(c, 5, 0, 21, 32, DOOR[tone])
        if kind == "door_closed":
            return c
        badge = Canvas(32, 32)
        padlock(badge, 24.5, 13.5, 14, GOLD, STEEL, open_=(kind == "door_unlocked"))
        c.knockout(badge, gap=1, fill_rows=True)
        return c
    c.knockout(badge, gap=1)
    return c


def tree_icon_16(kind):
    ok = {"fill": GREEN["fill"], "rim": GREEN["rim"]}
    bad = {"fill": RED["fill"], "rim": RED["rim"]}
    if kind == "host_ok":
        return with_badge(COMPUTER_16, COMPUTER_PALETTE, TICK_9, badge_palette(ok))
    if kind == "host_bad":
        return with_badge(COMPUTER_16, COMPUTER_PALETTE, CROSS_9, badge_palette(bad))
    if kind == "ctrl_ok":
        return with_badge(CONTROLLER_16, CONTROLLER_PALETTE, TICK_9, badge_palette(ok))
    if kind == "ctrl_bad":
        return with_badge(CONTROLLER_16, CONTROLLER_PALETTE, CROSS_9, badge_palette(bad))
    if kind == "door_open":
        c = Canvas(16, 16)
        c.grid(DOOR_OPEN_16, door_palette(DOOR["yellow"]))
        return c
    if kind == "door_closed":
        c = Canvas(16, 16)
        c.grid(DOOR_CLOSED_16, door_palette(DOOR["yellow"]))
        return c
    tone = DOOR["green"] if kind == "door_unlocked" else DOOR["red"]
    lock = PADLOCK_OPEN_8 if kind == "door_unlocked" else PADLOCK_CLOSED_8
    return with_badge(DOOR_CLOSED_16, door_palette(tone), lock, padlock_palette(GOLD, STEEL))


TREE_ICONS = {
    139: ("host_connected.ico", "host_ok"),
    140: ("host_disconnected.ico", "host_bad"),
    134: ("controller_online.ico", "ctrl_ok"),
    135: ("controller_offline.ico", "ctrl_bad"),
    161: ("door_open.ico", "door_open"),
    162: ("door_closed.ico", "door_closed"),
    164: ("door_force_unlocked.ico", "door_unlocked"),
    163: ("door_locked_down.ico", "door_locked"),
}


# --- the main dialog's buttons -------------------------------------------------------------------

FACES = {
    "lock": {"top": (232, 74, 62), "bottom": (178, 30, 24), "rim": (128, 18, 14)},
    "unlock": {"top": (72, 184, 90), "bottom": (30, 128, 54), "rim": (18, 88, 34)},
}
WHITE_LOCK = {"outline": (255, 255, 255), "light": (255, 255, 255), "mid": (244, 244, 244), "dark": (226, 226, 226)}


def button_face(kind, look):
    """One of the four looks of an emergency button, 162 x 70."""
    face = FACES[kind]
    top, bottom, rim = face["top"], face["bottom"], face["rim"]
    if look == "pressed":
        top, bottom, rim = darker(bottom, 0.12), darker(top, 0.22), darker(rim, 0.2)
    elif look == "focused":
        top, bottom = lighter(top, 0.22), lighter(bottom, 0.2)
    elif look == "disabled":
        grey = (176, 176, 176)
        top, bottom, rim = mix(top, grey, 0.45), mix(bottom, grey, 0.45), mix(rim, grey, 0.45)
    w, h = 162, 70
    c = Canvas(w, h)
    paint = vertical(0, top, h, bottom)
    c.fill(Rect(0, 0, w, h, 8), rim)
    c.fill(Rect(1, 1, w - 1, h - 1, 7), paint)
    if look != "pressed":
        c.fill(Rect(2, 2, w - 2, h * 0.5, 6), WHITE, 0.10)
    if look == "focused":
        c.fill(Rect(3, 3, w - 3, h - 3, 5) - Rect(4.5, 4.5, w - 4.5, h - 4.5, 4), WHITE, 0.75)
    shift = 1 if look == "pressed" else 0
    alpha = 0.45 if look == "disabled" else 1.0
    cx, top_y = w / 2 + shift, 14.5 + shift
    # A soft shadow first, so the white padlock stands off the face.
    shadow = Canvas(w, h)
    padlock(shadow, cx + 1.5, top_y + 2, 30, WHITE_LOCK, WHITE_LOCK, open_=(kind == "unlock"), outline=False)
    c.paste(shadow, colour=darker(bottom, 0.45), alpha=0.35 * alpha)
    padlock(c, cx, top_y, 30, WHITE_LOCK, WHITE_LOCK, open_=(kind == "unlock"), outline=False, alpha=alpha,
            cut=True)
    return c


BUTTONS = {
    143: ("lock", "normal"),
    146: ("lock", "pressed"),
    144: ("lock", "focused"),
    145: ("lock", "disabled"),
    147: ("unlock", "normal"),
    150: ("unlock", "pressed"),
    148: ("unlock", "focused"),
    149: ("unlock", "disabled"),
}


def button_file(rid):
    kind, look = BUTTONS[rid]
    name = "lock_down" if kind == "lock" else "force_unlock"
    return f"{name}{'' if look == 'normal' else '_' + look}.bmp"


# --- the add-host and filter icons, 48 x 48 -------------------------------------------------------


def gear(cx, cy, r, teeth=8):
    points = []
    for i in range(teeth * 4):
        a = 2 * math.pi * (i + 0.5) / (teeth * 4)
        rr = r if (i % 4) in (0, 1) else r * 0.76
        points.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    body = Polygon(points) - Circle(cx, cy, r * 0.3)
    return body


def add_host_icon(size=48):
    c = Canvas(size, size)
    s = size / 48
    computer(c, 1 * s, 4 * s, 38 * s, 34 * s)
    badge = Canvas(size, size)
    cx, cy, r = 36 * s, 35 * s, 11 * s
    badge.fill(gear(cx, cy, r + 1), STEEL["outline"])
    badge.fill(gear(cx, cy, r), vertical(cy - r, STEEL["light"], cy + r, STEEL["dark"]))
    badge.fill(Arc(cx, cy, r * 0.3 + 0.5, 1.0), STEEL["outline"])
    c.knockout(badge, gap=max(1, round(s * 1.5)))
    return c


def filter_icon(size=48):
    c = Canvas(size, size)
    s = size / 48
    padlock(c, 13 * s, 9 * s, 19 * s, GOLD, STEEL)
    lens = Canvas(size, size)
    cx, cy, r = 30 * s, 17 * s, 10 * s
    lens.fill(Stroke([(cx + r * 0.7, cy + r * 0.7), (cx + r * 1.55, cy + r * 1.55)], 6 * s), OUTLINE)
    lens.fill(Stroke([(cx + r * 0.95, cy + r * 0.95), (cx + r * 1.5, cy + r * 1.5)], 3.6 * s), (110, 118, 130))
    lens.fill(Circle(cx, cy, r), (150, 200, 240), 0.45)
    lens.fill(Arc(cx, cy, r, 3.2 * s), vertical(cy - r, (120, 128, 140), cy + r, (60, 66, 78)))
    lens.fill(Arc(cx, cy, r * 0.6, 1.6 * s, 100, 170), WHITE, 0.85)
    c.knockout(lens, gap=1)
    ay = 40 * s
    c.fill(Polygon([(19 * s, ay), (29 * s, ay), (24 * s, ay + 5 * s)]), OUTLINE)
    return c


# --- the filter menu's item bitmaps, 16 x 16 on white --------------------------------------------

MENU_LOCK_CLOSED = [
    "................",
    "................",
    ".....sssss......",
    "....sSSSSSs.....",
    "....sS...Ss.....",
    "....sS...Ss.....",
    "....sS...Ss.....",
    "...kkkkkkkkk....",
    "...kLLLLLLLk....",
    "...kMMMoMMMk....",
    "...kMMMoMMMk....",
    "...kMMMMMMMk....",
    "...kdddddddk....",
    "...kkkkkkkkk....",
    "................",
    "................",
]
MENU_LOCK_OPEN = [
    ".....sssss......",
    "....sSSSSSs.....",
    "....sS...Ss.....",
    "....sS...ss.....",
    "....sS..........",
    "....sS..........",
    "....sS..........",
    "...kkkkkkkkk....",
    "...kLLLLLLLk....",
    "...kMMMoMMMk....",
    "...kMMMoMMMk....",
    "...kMMMMMMMk....",
    "...kdddddddk....",
    "...kkkkkkkkk....",
    "................",
    "................",
]


def menu_bitmap(open_):
    tone = DOOR["green"] if open_ else DOOR["red"]
    c = Canvas(16, 16, WHITE)
    pal = padlock_palette(tone, STEEL)
    pal["o"] = mix(tone["outline"], (0, 0, 0), 0.2)
    c.grid(MENU_LOCK_OPEN if open_ else MENU_LOCK_CLOSED, pal)
    return c


# --- the application icon ------------------------------------------------------------------------

APP_BLUE = ((70, 140, 240), (24, 70, 170))

APP_16 = [
    "..oooooooooooo..",
    ".oBBBBBBBBBBBBo.",
    "oBBBBBBBBBBBBBBo",
    "oBBBBWWWWWWBBBBo",
    "oBBBBWwwwwWBBBBo",
    "oBBBBWwwwwWBBBBo",
    "oCCCCWwwwwWCCCCo",
    "oCCCCWwwwkWCCCCo",
    "oCCCCWwwwkWCCCCo",
    "oCCCCWwwwwWCCCCo",
    "oDDDDWwwwwWDDDDo",
    "oDDDDWwwwwWDDDDo",
    "oDDDDWwwwwWDDDDo",
    "oDDDWWWWWWWWDDDo",
    ".oDDDDDDDDDDDDo.",
    "..oooooooooooo..",
]


def app_icon(size):
    if size == 16:
        c = Canvas(16, 16)
        c.grid(APP_16, {"o": darker(APP_BLUE[1], 0.3), "B": mix(APP_BLUE[0], APP_BLUE[1], 0.1),
                        "C": mix(APP_BLUE[0], APP_BLUE[1], 0.5), "D": mix(APP_BLUE[0], APP_BLUE[1], 0.9),
                        "W": WHITE, "w": (226, 234, 248), "k": APP_BLUE[1]})
        return c
    c = Canvas(size, size)
    s = size / 32
    edge = max(0.5, s * 0.5)
    c.fill(Rect(edge - 0.5, edge - 0.5, size - edge + 0.5, size - edge + 0.5, size * 0.2),
           darker(APP_BLUE[1], 0.3))
    c.fill(Rect(edge + 0.5, edge + 0.5, size - edge - 0.5, size - edge - 0.5, size * 0.2 - 1),
           vertical(0, APP_BLUE[0], size, APP_BLUE[1]))
    c.fill(Rect(edge + 1, edge + 1, size - edge - 1, size * 0.48, size * 0.18), WHITE, 0.12)
    # A white door frame holding a pale door, its knob in the badge's blue, and a threshold.
    fx0, fx1, fy0, fy1 = 10 * s, 22 * s, 6 * s, 25 * s
    t = max(1.0, 1.6 * s)
    c.fill(Rect(fx0 - t, fy0 - t, fx1 + t, fy1), WHITE)
    c.fill(Rect(fx0, fy0, fx1, fy1), vertical(fy0, (236, 242, 252), fy1, (196, 212, 238)))
    c.fill(Rect(fx0 - t * 2, fy1, fx1 + t * 2, fy1 + t * 1.2, t * 0.4), WHITE)
    if size >= 32:
        c.fill(Rect(fx0 + 2 * s, fy0 + 2 * s, fx1 - 2 * s, fy0 + 8 * s), (214, 226, 246))
        c.fill(Rect(fx0 + 2 * s, fy0 + 11 * s, fx1 - 2 * s, fy1 - 2 * s), (214, 226, 246))
    c.fill(Circle(fx1 - 2.6 * s, (fy0 + fy1) / 2 + s, max(0.9, 1.1 * s)), APP_BLUE[1])
    return c


APP_SIZES = (16, 24, 32, 48, 64, 128, 256)


# --- output --------------------------------------------------------------------------------------


def write_all(folder):
    for rid, (name, kind) in TREE_ICONS.items():
        (folder / name).write_bytes(ico_bytes([tree_icon_16(kind), tree_icon_32(kind)]))
    for rid in BUTTONS:
        kind, look = BUTTONS[rid]
        (folder / button_file(rid)).write_bytes(bmp24_bytes(button_face(kind, look), BUTTON_FACE))
    (folder / "add_host.ico").write_bytes(ico_bytes([add_host_icon()]))
    (folder / "filter.ico").write_bytes(ico_bytes([filter_icon()]))
    (folder / "menu_unlock.bmp").write_bytes(bmp24_bytes(menu_bitmap(True), WHITE))
    (folder / "menu_lock.bmp").write_bytes(bmp24_bytes(menu_bitmap(False), WHITE))
    (folder / "kestrane.ico").write_bytes(ico_bytes([app_icon(s) for s in APP_SIZES]))


def contact_sheet():
    """Everything at its own size and enlarged, on white and on the dialog's grey."""
    rows = []
    icons16 = [tree_icon_16(k) for _, k in TREE_ICONS.values()]
    icons32 = [tree_icon_32(k) for _, k in TREE_ICONS.values()]
    rows.append([i.scaled(8) for i in icons16])
    rows.append([i.scaled(4) for i in icons32])
    rows.append(icons16 + icons32 + [menu_bitmap(True), menu_bitmap(False)])
    rows.append([button_face(*BUTTONS[r]) for r in (143, 146, 144, 145)])
    rows.append([button_face(*BUTTONS[r]) for r in (147, 150, 148, 149)])
    rows.append([add_host_icon(), filter_icon(), add_host_icon().scaled(3), filter_icon().scaled(3),
                 menu_bitmap(True).scaled(8), menu_bitmap(False).scaled(8)])
    rows.append([app_icon(s) for s in APP_SIZES] + [app_icon(16).scaled(8), app_icon(32).scaled(4)])
    pad = 6
    width = max(sum(c.w + pad for c in row) for row in rows) + pad
    height = sum(max(c.h for c in row) + pad for row in rows) + pad
    sheet = Canvas(width * 2 + pad, height, WHITE)
    for half, ground in enumerate((WHITE, BUTTON_FACE)):
        x0 = half * (width + pad)
        for y in range(height):
            for x in range(width):
                sheet.px[y * sheet.w + x0 + x] = [g / 255.0 for g in ground] + [1.0]
        y = pad
        for row in rows:
            x = x0 + pad
            for c in row:
                sheet.paste(c, x, y)
                x += c.w + pad
            y += max(c.h for c in row) + pad
    return sheet


def main(args):
    root = Path(__file__).resolve().parents[2]
    sheet = None
    if "--sheet" in args:
        i = args.index("--sheet")
        sheet = Path(args[i + 1])
        args = args[:i] + args[i + 2:]
    folder = Path(args[0]) if args else root / "app" / "res"
    write_all(folder)
    if sheet:
        sheet.write_bytes(png_bytes(contact_sheet(), WHITE))


if __name__ == "__main__":
    main(sys.argv[1:])
