#!/usr/bin/env python3
"""Writes the editor's images (resources/images/*.svg): flat pictograms on a 32 x 32 grid, one
stroke width, a small palette. Run it after changing a drawing; the SVGs are committed."""
import os

INK = "#3b4252"      # outlines and marks
BLUE = "#2f6fd0"
GREEN = "#2e9a4e"
RED = "#d0393b"
AMBER = "#e0a21b"
GREY = "#8a909c"
PAPER = "#ffffff"

HEAD = ('<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32" '
        'fill="none" stroke-linecap="round" stroke-linejoin="round">\n')


def s(colour=INK, width=2):
    return f'stroke="{colour}" stroke-width="{width}"'


# Building blocks ---------------------------------------------------------------------------
def keycap(x, y, w, h, label=""):
    out = f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="3" fill="{PAPER}" {s()}/>'
    if label:
        out += label
    return out


def slash(colour=RED):
    return f'<line x1="5" y1="27" x2="27" y2="5" {s(colour, 3)}/>'


def arrow_right(colour=GREEN, y=16, x0=17, x1=28):
    return (f'<line x1="{x0}" y1="{y}" x2="{x1}" y2="{y}" {s(colour, 2.5)}/>'
            f'<polyline points="{x1 - 4},{y - 4} {x1},{y} {x1 - 4},{y + 4}" {s(colour, 2.5)}/>')


def stop_sign(cx=23, cy=16, r=6):
    import math
    pts = " ".join(f"{cx + r * math.cos(math.radians(22.5 + 45 * i)):.2f},"
                   f"{cy + r * math.sin(math.radians(22.5 + 45 * i)):.2f}" for i in range(8))
    return (f'<polygon points="{pts}" fill="{RED}" {s(RED, 1)}/>'
            f'<line x1="{cx - 3}" y1="{cy}" x2="{cx + 3}" y2="{cy}" {s(PAPER, 2)}/>')


def sheet(x=3, y=6, w=12, h=16):
    return (f'<path d="M{x} {y}h{w - 4}l4 4v{h - 4}h-{w}z" fill="{PAPER}" {s(INK, 1.6)}/>'
            f'<line x1="{x + 3}" y1="{y + 8}" x2="{x + w - 3}" y2="{y + 8}" {s(GREY, 1.4)}/>'
            f'<line x1="{x + 3}" y1="{y + 11.5}" x2="{x + w - 3}" y2="{y + 11.5}" {s(GREY, 1.4)}/>')


def warning(x=2, y=5):
    return (f'<path d="M{x + 7} {y}l7 13h-14z" fill="{AMBER}" {s(AMBER, 1.5)}/>'
            f'<line x1="{x + 7}" y1="{y + 4.5}" x2="{x + 7}" y2="{y + 8.5}" {s(INK, 1.8)}/>'
            f'<circle cx="{x + 7}" cy="{y + 11}" r="0.9" fill="{INK}"/>')


def window(x=3, y=5, w=26, h=22, bar=BLUE):
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="2.5" fill="{PAPER}" {s()}/>'
            f'<path d="M{x} {y + 6}h{w}" {s()}/>'
            f'<circle cx="{x + 4}" cy="{y + 3}" r="1.1" fill="{bar}"/>'
            f'<circle cx="{x + 8}" cy="{y + 3}" r="1.1" fill="{bar}"/>')


def monitor():
    return (f'<rect x="3" y="5" width="26" height="17" rx="2" fill="{PAPER}" {s()}/>'
            f'<path d="M12 27h8M16 22v5" {s()}/>')


def button(x, y, w, h, rx=3, fill=PAPER):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}" fill="{fill}" {s(INK, 1.6)}/>'


def picture(cx, cy, r=3.2):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{BLUE}"/>'


def title(x0, x1, y):
    return f'<line x1="{x0}" y1="{y}" x2="{x1}" y2="{y}" {s(INK, 1.8)}/>'


def gear(cx=16, cy=16, outer=12, inner=9, teeth=8):
    import math
    pts = []
    for i in range(teeth * 4):
        r = outer if i % 4 in (1, 2) else inner
        a = math.radians(i * 360 / (teeth * 4))
        pts.append(f"{cx + r * math.cos(a):.2f},{cy + r * math.sin(a):.2f}")
    joined = " ".join(pts)
    return (f'<polygon points="{joined}" fill="{PAPER}" {s(INK, 1.8)}/>'
            f'<circle cx="{cx}" cy="{cy}" r="3.5" fill="{BLUE}"/>')


def app_state(badge):
    return window(3, 4, 22, 18) + badge


# Badges: a small mark in the lower right corner that tells a model from its family's drawing.
def badge(fill, mark, cx=24.5, cy=24.5, r=6):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}" {s(PAPER, 1.5)}/>' + mark


def play_badge():
    return badge(GREEN, f'<path d="M22.8 21.5v6l5-3z" fill="{PAPER}"/>')


def check_badge():
    return badge(GREEN, f'<path d="M21.8 24.5l2 2 3.5-4" {s(PAPER, 1.8)}/>')


def stop_badge():
    return badge(RED, f'<rect x="22.3" y="22.3" width="4.4" height="4.4" fill="{PAPER}"/>')


def speaker(x=0):
    return f'<path d="M{3 + x} 12h5l7-6v20l-7-6H{3 + x}z" fill="{PAPER}" {s()}/>'


def power(cx=16, cy=17, r=9, colour=RED):
    return (f'<path d="M{cx - r * 0.62:.2f} {cy - r * 0.78:.2f}A{r} {r} 0 1 0 {cx + r * 0.62:.2f} {cy - r * 0.78:.2f}" '
            f'{s(colour, 2.8)}/><path d="M{cx} {cy - r - 2}v{r}" {s(colour, 2.8)}/>')


def old_computer():
    return (f'<rect x="6" y="3" width="20" height="24" rx="2.5" fill="#e8e2d0" {s()}/>'
            f'<rect x="9" y="6" width="14" height="11" rx="1" fill="{INK}"/>'
            f'<path d="M11.5 10.5h4" {s(GREEN, 1.5)}/>'
            f'<path d="M15 22h8" {s(INK, 1.6)}/><path d="M8 29h16" {s(INK, 2)}/>')


def folder(x=3, y=7, w=26, h=20, fill=AMBER):
    return (f'<path d="M{x} {y + 2}a2 2 0 0 1 2-2h7l3 3h{w - 14}a2 2 0 0 1 2 2v{h - 7}a2 2 0 0 1-2 2H{x + 2}'
            f'a2 2 0 0 1-2-2z" fill="{fill}" {s(INK, 1.8)}/>'
            f'<path d="M{x} {y + 6}h{w}" {s(INK, 1.4)}/>')


def scroll():
    return (f'<path d="M8 4h17a3 3 0 0 1 0 6h-2v16a3 3 0 0 1-3 3H6a3 3 0 0 1 0-6h2z" fill="{PAPER}" {s()}/>'
            f'<path d="M14 13c-2 0-2 1-2 2.5S11 18 10.5 18c.5 0 1.5.5 1.5 2s0 2.5 2 2.5'
            f'M17 13c2 0 2 1 2 2.5s1 2.5 1.5 2.5c-.5 0-1.5.5-1.5 2s0 2.5-2 2.5" {s(BLUE, 1.6)}/>')


def globe(cx=16, cy=16, r=12):
    return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{PAPER}" {s()}/>'
            f'<ellipse cx="{cx}" cy="{cy}" rx="{r * 5 / 12:g}" ry="{r}" {s(BLUE, 1.6)}/>'
            f'<path d="M{cx - r} {cy}h{2 * r}M{cx - r + 2} {cy - 6}h{2 * r - 4}M{cx - r + 2} {cy + 6}h{2 * r - 4}" {s(BLUE, 1.4)}/>')


def printer():
    return (f'<rect x="9" y="4" width="14" height="8" fill="{PAPER}" {s(INK, 1.6)}/>'
            f'<rect x="3" y="11" width="26" height="12" rx="2.5" fill="{GREY}" {s()}/>'
            f'<rect x="9" y="19" width="14" height="9" fill="{PAPER}" {s(INK, 1.6)}/>'
            f'<circle cx="24.5" cy="15" r="1.2" fill="{GREEN}"/>')


def keyboard_keys(y=8):
    return keycap(3, y, 26, 17, f'<path d="M7 {y + 5}h2M12 {y + 5}h2M17 {y + 5}h2M22 {y + 5}h3M9 {y + 11}h14" {s(INK, 2)}/>')


def bolt():
    return f'<path d="M18 10l-6 8h4l-2 5 6-8h-4z" fill="{PAPER}"/>'


# The images ---------------------------------------------------------------------------------
IMAGES = {
    # Marks of the lists: used is a filled disc holding a link, unused a hollow dashed ring, so
    # the two differ in shape and not only in colour; valid is a check mark.
    "usedobject": f'<circle cx="16" cy="16" r="10" fill="{BLUE}"/>'
                  f'<path d="M12.5 16.5l2.5 2.5 5-6" {s(PAPER, 2.6)}/>',
    "uncheck": f'<circle cx="16" cy="16" r="9" stroke="{GREY}" stroke-width="2" stroke-dasharray="3.5 3"/>',
    "check": f'<path d="M7 17l6 6 12-14" {s(GREEN, 3.5)}/>',

    # Result codes: continue, report and continue, alert and continue, stop, report and stop,
    # alert and stop, ask.
    "result0": arrow_right(GREEN, 16, 5, 27),
    "result1": sheet() + arrow_right(),
    "result2": warning() + arrow_right(),
    "result3": stop_sign(16, 16, 10),
    "result4": sheet() + stop_sign(),
    "result5": warning() + stop_sign(),
    "result6": f'<circle cx="16" cy="16" r="11" fill="{BLUE}"/>'
               f'<path d="M12.5 12.5a3.5 3.5 0 1 1 5 3.2c-1 .5-1.5 1.2-1.5 2.3" {s(PAPER, 2.4)}/>'
               f'<circle cx="16" cy="22" r="1.4" fill="{PAPER}"/>',

    # Launcher types: hot key, date, application, system, context, USB device, calendar, network.
    "launcher0": keycap(5, 5, 22, 22,
                        f'<path d="M11 21l5-10 5 10M13 17h6" {s(INK, 2)}/>'),
    "launcher1": f'<circle cx="16" cy="16" r="11" fill="{PAPER}" {s()}/>'
                 f'<path d="M16 9v7l5 3" {s(BLUE, 2.4)}/>',
    "launcher2": window() + f'<path d="M12 16l4 4 4-4" {s(BLUE, 2)}/>',
    "launcher3": monitor() + f'<circle cx="16" cy="13.5" r="3" {s(BLUE, 2)}/>',
    "launcher4": f'<rect x="4" y="11" width="18" height="16" rx="2" fill="{PAPER}" {s(GREY)}/>'
                 f'<rect x="10" y="5" width="18" height="16" rx="2" fill="{PAPER}" {s()}/>'
                 f'<circle cx="19" cy="13" r="3" fill="{BLUE}"/>',
    "launcher5": f'<path d="M16 4v19M16 9l-6 5v3M16 12l6 4v2" {s(INK, 2)}/>'
                 f'<circle cx="16" cy="25" r="3" fill="{INK}"/>'
                 f'<circle cx="10" cy="18" r="2" fill="{BLUE}"/>'
                 f'<rect x="20.5" y="18" width="3.5" height="3.5" fill="{BLUE}"/>'
                 f'<path d="M13.5 6.5L16 3l2.5 3.5z" fill="{INK}"/>',
    "launcher6": f'<rect x="4" y="6" width="24" height="21" rx="2.5" fill="{PAPER}" {s()}/>'
                 f'<path d="M4 12h24M10 4v4M22 4v4" {s()}/>'
                 f'<rect x="9" y="16" width="4" height="4" fill="{RED}"/>'
                 f'<path d="M17 18h6M9 23h14" {s(GREY, 1.6)}/>',
    "launcher7": f'<circle cx="16" cy="16" r="11" fill="{PAPER}" {s()}/>'
                 f'<ellipse cx="16" cy="16" rx="4.5" ry="11" {s(BLUE, 1.6)}/>'
                 f'<path d="M5 16h22M7 10h18M7 22h18" {s(BLUE, 1.6)}/>',

    # Rules of a context: every hot key off, one key combination off.
    "rule0": keycap(3, 9, 12, 12) + keycap(17, 9, 12, 12) + slash(),
    "rule1": keycap(8, 8, 16, 16, f'<path d="M13 20l3-8 3 8" {s(INK, 1.8)}/>') + slash(),

    # Context types: universal, then an application in front, not in front, running, not running.
    "context0": f'<circle cx="16" cy="16" r="11" fill="{PAPER}" {s()}/>'
                f'<path d="M16 8v16M8 16h16M10.3 10.3l11.4 11.4M21.7 10.3L10.3 21.7" {s(BLUE, 2)}/>',
    "context1": app_state(f'<path d="M21 28l4-8 4 8z" fill="{GREEN}" {s(GREEN, 1.4)}/>'),
    "context2": app_state(f'<path d="M21 20l4 8 4-8z" fill="{AMBER}" {s(AMBER, 1.4)}/>'),
    "context3": app_state(f'<circle cx="25" cy="24" r="4.5" fill="{GREEN}"/>'
                          f'<path d="M23.5 21.8v4.4l3.6-2.2z" fill="{PAPER}"/>'),
    "context4": app_state(f'<circle cx="25" cy="24" r="4.5" fill="{GREY}"/>'
                          f'<rect x="23" y="22" width="4" height="4" fill="{PAPER}"/>'),
    "system": monitor() + f'<circle cx="16" cy="13.5" r="3.5" fill="{BLUE}"/>',

    # Shortcut and action images: the default shortcut icon and what cannot be shown.
    "default": f'<rect x="4" y="4" width="24" height="24" rx="6" fill="{BLUE}"/>'
               f'<path d="M18 7l-7 10h5l-2 8 7-10h-5z" fill="{PAPER}"/>',
    "unknown": f'<rect x="5" y="5" width="22" height="22" rx="5" {s(GREY)} stroke-dasharray="4 3"/>'
               f'<path d="M13 13a3 3 0 1 1 4.3 2.7c-.9.5-1.3 1-1.3 2" {s(GREY, 2.2)}/>'
               f'<circle cx="16" cy="21.5" r="1.3" fill="{GREY}"/>',

    # Preference panes: general, actions, shortcuts, menus, palettes.
    "pref0": gear(),
    "pref1": f'<path d="M18 3L7 18h8l-2 11 12-16h-8z" fill="{AMBER}" {s(INK, 1.5)}/>',
    "pref2": keyboard_keys(),
    "pref3": f'<rect x="5" y="4" width="22" height="24" rx="2" fill="{PAPER}" {s()}/>'
             f'<path d="M9 10h14M9 16h14M9 22h10" {s(INK, 2)}/>'
             f'<rect x="7" y="13" width="18" height="6" rx="1" fill="{BLUE}" opacity="0.35"/>',
    "pref4": button(4, 4, 11, 11) + button(17, 4, 11, 11, fill=BLUE) + button(4, 17, 11, 11)
             + button(17, 17, 11, 11),

    # Palette button styles 0 to 6: image and title, image, title, image over title, small image
    # and title, round image, square image.
    "ButtonType0": button(2, 9, 28, 14) + picture(8.5, 16) + title(14, 25, 16),
    "ButtonType1": button(8, 8, 16, 16) + picture(16, 16, 4),
    "ButtonType2": button(2, 10, 28, 12) + title(7, 25, 16),
    "ButtonType3": button(6, 4, 20, 24) + picture(16, 12, 4) + title(11, 21, 22),
    "ButtonType4": button(2, 10, 28, 12) + picture(7.5, 16, 2.2) + title(12, 26, 16),
    "ButtonType5": f'<circle cx="16" cy="16" r="11" fill="{PAPER}" {s(INK, 1.6)}/>' + picture(16, 16, 4.5),
    "ButtonType6": button(5, 5, 22, 22, rx=0.5) + picture(16, 16, 4.5),

    # Menus and palettes.
    "MenuImage": f'<rect x="6" y="3" width="20" height="26" rx="2" fill="{PAPER}" {s()}/>'
                 f'<path d="M10 9h12M10 15h12M10 21h8" {s(INK, 2)}/>',
    "MenuSeparator": f'<line x1="4" y1="16" x2="28" y2="16" {s(GREY, 2)} stroke-dasharray="2 3"/>',
    "menubar": f'<rect x="3" y="5" width="26" height="6" rx="1.5" fill="{BLUE}"/>'
               f'<rect x="6" y="11" width="14" height="16" rx="1.5" fill="{PAPER}" {s()}/>'
               f'<path d="M9 16h8M9 21h8" {s(INK, 1.8)}/>',
    "QovaButton": button(4, 7, 24, 18, rx=5, fill=BLUE) + bolt(),
    "addmini_enabled": f'<circle cx="16" cy="16" r="11" fill="{GREEN}"/>'
                       f'<path d="M16 10v12M10 16h12" {s(PAPER, 3)}/>',

    # The main window's toolbar.
    "AddTBItem": f'<path d="M16 6v20M6 16h20" {s(GREEN, 3.5)}/>',
    "DeleteTBItem": f'<path d="M7 9h18M13 9V6h6v3" {s()}/>'
                    f'<path d="M9 9l1.5 18h11L23 9" fill="{PAPER}" {s()}/>'
                    f'<path d="M14 13v10M18 13v10" {s(RED, 1.8)}/>',
    "EditTBItem": f'<path d="M6 26l1.5-6L21 6.5l4.5 4.5L12 24.5z" fill="{PAPER}" {s()}/>'
                  f'<path d="M18 9.5l4.5 4.5" {s(BLUE, 2)}/>',
    "DuplicateTBItem": f'<rect x="4" y="4" width="16" height="18" rx="2" fill="{PAPER}" {s(GREY)}/>'
                       f'<rect x="12" y="10" width="16" height="18" rx="2" fill="{PAPER}" {s()}/>'
                       f'<path d="M20 15v8M16 19h8" {s(BLUE, 2)}/>',
    "LibraryTBItem": f'<rect x="5" y="5" width="5" height="22" rx="1" fill="{BLUE}"/>'
                     f'<rect x="12" y="5" width="5" height="22" rx="1" fill="{PAPER}" {s(INK, 1.6)}/>'
                     f'<path d="M20 7.5l4.5-1.3 4.2 19.5-4.6 1.2z" fill="{AMBER}" {s(INK, 1.4)}/>',

    # Action families (the library's and the "+" menus' groups of actions).
    # Actions: a play mark on a tile.
    "family1000": f'<rect x="4" y="4" width="24" height="24" rx="6" fill="{BLUE}"/>'
                  f'<path d="M13 10v12l10-6z" fill="{PAPER}"/>',
    # Applications: a window with an arrow leaving it (opening).
    "family1001": window() + f'<path d="M10 22l8-8M13 14h5v5" {s(BLUE, 2.2)}/>',
    # Folders.
    "family1002": folder(),
    # Documents: a sheet with lines.
    "family1003": f'<path d="M8 3h11l6 6v20H8z" fill="{PAPER}" {s()}/>'
                  f'<path d="M19 3v6h6" {s(INK, 1.6)}/>'
                  f'<path d="M11.5 15h10M11.5 19h10M11.5 23h7" {s(GREY, 1.6)}/>',
    # System: a gear.
    "family1004": gear(),
    # Addresses: a globe.
    "family1005": globe(),
    # Mouse.
    "family1006": f'<rect x="9" y="3" width="14" height="26" rx="7" fill="{PAPER}" {s()}/>'
                  f'<path d="M16 3v9M9 12h14" {s(INK, 1.6)}/>'
                  f'<rect x="15" y="6" width="2" height="4" rx="1" fill="{BLUE}"/>',
    # Clipboard.
    "family1007": f'<rect x="6" y="5" width="20" height="24" rx="2.5" fill="{AMBER}" {s()}/>'
                  f'<rect x="11" y="3" width="10" height="5" rx="1.5" fill="{PAPER}" {s(INK, 1.6)}/>'
                  f'<rect x="9" y="11" width="14" height="15" fill="{PAPER}" {s(INK, 1.2)}/>'
                  f'<path d="M12 16h8M12 20h6" {s(GREY, 1.4)}/>',
    # Sounds: a speaker with waves.
    "family1008": f'<path d="M4 12h5l7-6v20l-7-6H4z" fill="{PAPER}" {s()}/>'
                  f'<path d="M20 11.5a6 6 0 0 1 0 9M23.5 8a11 11 0 0 1 0 16" {s(BLUE, 2)}/>',
    # Pauses and messages: an hourglass beside a speech balloon.
    "family1009": f'<path d="M4 4h10M4 28h10M5 4c0 7 8 7 8 12s-8 5-8 12M13 4c0 7-8 7-8 12s8 5 8 12" {s(INK, 1.8)}/>'
                  f'<path d="M7 26h4l-2-3z" fill="{AMBER}"/>'
                  f'<path d="M17 6h11a1.5 1.5 0 0 1 1.5 1.5v9a1.5 1.5 0 0 1-1.5 1.5h-6l-4 4v-4h-1a1.5 1.5 0 0 1-1.5-1.5v-9A1.5 1.5 0 0 1 17 6z" '
                  f'fill="{PAPER}" {s(BLUE, 1.6)}/>',
    # Commands: a terminal.
    "family1010": f'<rect x="3" y="5" width="26" height="22" rx="2.5" fill="{INK}"/>'
                  f'<path d="M8 12l4 4-4 4M15 21h8" {s(PAPER, 2.2)}/>',
    # Keyboard.
    "family1011": keyboard_keys(),
    # Network: three linked computers.
    "family1012": f'<rect x="11" y="3" width="10" height="7" rx="1.5" fill="{PAPER}" {s(INK, 1.6)}/>'
                  f'<rect x="3" y="21" width="10" height="7" rx="1.5" fill="{PAPER}" {s(INK, 1.6)}/>'
                  f'<rect x="19" y="21" width="10" height="7" rx="1.5" fill="{PAPER}" {s(INK, 1.6)}/>'
                  f'<path d="M16 10v5M8 21v-6h16v6" {s(BLUE, 2)}/>',
    # Menus: a pulled-down menu.
    "family1013": f'<rect x="3" y="4" width="26" height="6" rx="1.5" fill="{BLUE}"/>'
                  f'<rect x="7" y="10" width="16" height="18" rx="1.5" fill="{PAPER}" {s()}/>'
                  f'<path d="M10 15h10M10 19h10M10 23h7" {s(INK, 1.6)}/>',
    # Interface and windows: two windows overlapping.
    "family1014": window(9, 10, 20, 17) + f'<path d="M3 20V6a2 2 0 0 1 2-2h16a2 2 0 0 1 2 2v3" {s(GREY, 1.8)}/>',
    # Scripts: a scroll with braces.
    "family1015": scroll(),
    # Printing: a printer.
    "family1016": printer(),
    # Other actions: three dots on a tile.
    "family1017": f'<rect x="4" y="4" width="24" height="24" rx="6" fill="{PAPER}" {s(GREY)}/>'
                  f'<circle cx="10" cy="16" r="2" fill="{INK}"/><circle cx="16" cy="16" r="2" fill="{INK}"/>'
                  f'<circle cx="22" cy="16" r="2" fill="{INK}"/>',
    # More actions: a plus on a tile.
    "family1018": f'<rect x="4" y="4" width="24" height="24" rx="6" fill="{PAPER}" {s(GREY)}/>'
                  f'<path d="M16 10v12M10 16h12" {s(INK, 2.4)}/>',
    # Qova itself: the program's bolt on a button.
    "family1019": button(4, 7, 24, 18, rx=5, fill=BLUE) + bolt(),
    # Another application: a window with a pointer finger on it.
    "family1020": window() + f'<path d="M14 14l0 10 2.5-2.5 2 4 2-1-2-4h3.5z" fill="{PAPER}" {s(INK, 1.5)}/>',
}


# The action plug-ins' model images (resources/model-images/*.svg), one per image file a model
# names; each bundle gets them rendered under the model's file name.
MODELS = {
    # Scripts: run a script.
    "script": scroll() + play_badge(),
    # Applications: open or show one; hide, quit, relaunch or list the running ones.
    "application": window() + f'<path d="M10 22l8-8M13 14h5v5" {s(BLUE, 2.2)}/>',
    "process": f'<rect x="3" y="3" width="15" height="15" rx="3.5" fill="{PAPER}" {s(GREY)}/>'
               f'<rect x="8" y="8" width="15" height="15" rx="3.5" fill="{PAPER}" {s(GREY)}/>'
               f'<rect x="13" y="13" width="15" height="15" rx="3.5" fill="{BLUE}" {s()}/>'
               f'<path d="M17.5 20.5h6" {s(PAPER, 2)}/>',
    # Clipboard: its contents set, shown or pasted.
    "clipboard": f'<rect x="6" y="5" width="20" height="24" rx="2.5" fill="{AMBER}" {s()}/>'
                 f'<rect x="11" y="3" width="10" height="5" rx="1.5" fill="{PAPER}" {s(INK, 1.6)}/>'
                 f'<rect x="9" y="11" width="14" height="15" fill="{PAPER}" {s(INK, 1.2)}/>'
                 f'<path d="M16 13.5v8M12.5 18l3.5 3.5 3.5-3.5" {s(BLUE, 2)}/>',
    # Commands: a shell window running a command.
    "command": f'<rect x="3" y="5" width="26" height="22" rx="2.5" fill="{INK}"/>'
               f'<rect x="3" y="5" width="26" height="5" rx="2" fill="{GREY}"/>'
               f'<path d="M7 14.5l3.5 3-3.5 3M13 22h6" {s(PAPER, 2)}/>' + play_badge(),
    # Documents: open one.
    "document": f'<path d="M6 3h11l6 6v20H6z" fill="{PAPER}" {s()}/>'
                f'<path d="M17 3v6h6" {s(INK, 1.6)}/>'
                f'<path d="M9.5 14h10M9.5 18h7" {s(GREY, 1.6)}/>'
                + badge(BLUE, f'<path d="M22 27l5-5M23.5 22h3.5v3.5" {s(PAPER, 1.6)}/>'),
    # Folders: a folder's window, and the menu of a folder or the selection.
    "finderwindow": window() + folder(8, 13, 16, 11),
    "Folder": folder(2, 4, 22, 17)
              + f'<rect x="15" y="15" width="14" height="14" rx="1.5" fill="{PAPER}" {s()}/>'
                f'<path d="M18 19.5h8M18 23.5h8" {s(INK, 1.6)}/>'
                f'<rect x="16.5" y="21.5" width="11" height="4" fill="{BLUE}" opacity="0.35"/>',
    # Interface elements: a pointer on a window's button.
    "interface": window()
                 + f'<rect x="7" y="15" width="14" height="7" rx="2" fill="{BLUE}" opacity="0.3" {s(BLUE, 1.6)}/>'
                 + f'<path d="M17 18v10l2.5-2.5 2 4 2-1-2-4h3.5z" fill="{PAPER}" {s(INK, 1.5)}/>',
    # Keys: press, hold or release one key.
    "key": keycap(5, 3, 22, 20, f'<path d="M11 18l5-10 5 10M13 14.5h6" {s(INK, 2)}/>')
           + f'<path d="M16 24v5M12.5 26l3.5 3.5 3.5-3.5" {s(BLUE, 2)}/>',
    # Keyboard: type a text, the date or the clipboard.
    "keyboard": keyboard_keys(13)
                + f'<path d="M5 7h13" {s(BLUE, 2.2)}/><path d="M22 3v8M20 3h4M20 11h4" {s(INK, 1.6)}/>',
    # Menus: choose an item of a menu.
    "menu": f'<rect x="3" y="3" width="26" height="6" rx="1.5" fill="{BLUE}"/>'
            f'<rect x="5" y="9" width="17" height="19" rx="1.5" fill="{PAPER}" {s()}/>'
            f'<path d="M8 14h11M8 23h8" {s(INK, 1.6)}/>'
            f'<rect x="6.5" y="16.5" width="14" height="4" fill="{BLUE}" opacity="0.4"/>'
            f'<path d="M19 18v10l2.5-2.5 2 4 2-1-2-4h3.5z" fill="{PAPER}" {s(INK, 1.5)}/>',
    # Messages: a balloon with an exclamation mark.
    "message": f'<path d="M6 5h20a2.5 2.5 0 0 1 2.5 2.5v13a2.5 2.5 0 0 1-2.5 2.5H15l-6 5v-5H6a2.5 2.5 0 0 1-2.5-2.5'
               f'v-13A2.5 2.5 0 0 1 6 5z" fill="{PAPER}" {s(BLUE, 2)}/>'
               f'<path d="M16 9v7" {s(AMBER, 3)}/><circle cx="16" cy="19.5" r="1.6" fill="{AMBER}"/>',
    # Mouse: move, click or scroll.
    "mouse": f'<rect x="8" y="4" width="14" height="25" rx="7" fill="{PAPER}" {s()}/>'
             f'<path d="M15 4v9h-7v-2a7 7 0 0 1 7-7z" fill="{BLUE}"/>'
             f'<path d="M15 4v9M8 13h14" {s(INK, 1.6)}/>'
             f'<path d="M25 5l3-2M26 9h3.5" {s(BLUE, 1.8)}/>',
    # Network: a network location (its settings), mount or unmount a server's volume.
    "Config": f'<rect x="11" y="3" width="10" height="7" rx="1.5" fill="{PAPER}" {s(INK, 1.6)}/>'
              f'<rect x="3" y="21" width="10" height="7" rx="1.5" fill="{PAPER}" {s(INK, 1.6)}/>'
              f'<path d="M16 10v5M8 21v-6h12" {s(BLUE, 2)}/>'
              + gear(23, 23, 6.5, 4.8, 6).replace('r="3.5"', 'r="1.8"'),
    "Mount": f'<rect x="3" y="6" width="26" height="11" rx="2.5" fill="{GREY}" {s()}/>'
             f'<circle cx="24" cy="11.5" r="1.5" fill="{GREEN}"/><path d="M7 11.5h9" {s(PAPER, 1.8)}/>'
             f'<path d="M16 17v6M6 27h20" {s(BLUE, 2)}/><rect x="13" y="23" width="6" height="6" rx="1" fill="{BLUE}"/>',
    # Ondrel, the screen capture program: a capture frame over a window.
    "Ondrel48": window(5, 7, 22, 18, GREY)
                + f'<path d="M3 9V3h6M23 3h6v6M29 23v6h-6M9 29H3v-6" {s(BLUE, 2.4)}/>'
                + f'<circle cx="16" cy="18" r="3.5" fill="{BLUE}"/>',
    # Pauses: an hourglass.
    "pause": f'<path d="M8 3h16M8 29h16M9.5 3c0 8 11 8 11 13s-11 5-11 13M22.5 3c0 8-11 8-11 13s11 5 11 13" {s(INK, 2)}/>'
             f'<path d="M12 26.5h8l-4-5z" fill="{AMBER}"/><path d="M13 9h6l-3 3.5z" fill="{AMBER}"/>',
    # Settings: a settings pane, or the menu of them.
    "preference": f'<rect x="3" y="4" width="26" height="24" rx="3" fill="{PAPER}" {s()}/>'
                  f'<path d="M8 11h16M8 16h16M8 21h16" {s(GREY, 2)}/>'
                  f'<circle cx="12" cy="11" r="2.3" fill="{BLUE}"/><circle cx="20" cy="16" r="2.3" fill="{BLUE}"/>'
                  f'<circle cx="14" cy="21" r="2.3" fill="{BLUE}"/>',
    # Printing: choose the default printer; print the selection or a folder.
    "DefaultPrinter": printer() + check_badge(),
    "PrintDocument": f'<path d="M5 3h10l5 5v12H5z" fill="{PAPER}" {s()}/>'
                     f'<path d="M8 11h8M8 15h8" {s(GREY, 1.4)}/>'
                     f'<rect x="16" y="16" width="10" height="4" fill="{PAPER}" {s(INK, 1.4)}/>'
                     f'<rect x="13" y="19" width="16" height="7" rx="1.5" fill="{GREY}" {s(INK, 1.6)}/>'
                     f'<rect x="16" y="24" width="10" height="5" fill="{PAPER}" {s(INK, 1.4)}/>',
    # Qova itself: its bolt on a key.
    "Qova": keycap(4, 4, 24, 24) + f'<path d="M19 7l-8.5 11h5.5l-2.5 7 8.5-11h-5.5z" fill="{BLUE}"/>',
    # Sounds: play a sound, volume up, volume down, mute.
    "sound": speaker() + f'<circle cx="23" cy="22" r="2.6" fill="{BLUE}"/><path d="M25.6 22V9l3.4 1.5" {s(BLUE, 1.8)}/>',
    "soundup": speaker() + f'<path d="M24 11v10M19 16h10" {s(GREEN, 2.6)}/>',
    "sounddown": speaker() + f'<path d="M19 16h10" {s(AMBER, 2.6)}/>',
    "soundmute": speaker() + f'<path d="M20 12l8 8M28 12l-8 8" {s(RED, 2.6)}/>',
    # The session and the computer: restart, shut down, sleep, log out, the screen saver, the
    # dock, the old system started and quit, eject.
    "restart": f'<path d="M25 16a9 9 0 1 1-3-6.7" {s(BLUE, 2.8)}/><path d="M23.5 3.5l-1 6.5-6.5-1" {s(BLUE, 2.8)}/>',
    "shutdown": power(),
    "sleep": f'<path d="M20 5a11 11 0 1 0 8 16A9 9 0 0 1 20 5z" fill="{BLUE}" {s(INK, 1.5)}/>'
             f'<path d="M22 5h5l-5 5h5" {s(INK, 1.6)}/>',
    "logout": f'<path d="M17 5H6v22h11" {s()}/>'
              f'<path d="M12 16h16M23 11l5 5-5 5" {s(BLUE, 2.6)}/>',
    "screensaver": monitor() + f'<rect x="5" y="7" width="22" height="13" fill="{INK}"/>'
                   f'<path d="M7 19l6-6 4 4 3-3 5 5z" fill="{BLUE}"/><circle cx="21.5" cy="10.5" r="1.6" fill="{AMBER}"/>',
    "dock": monitor() + f'<rect x="7" y="17" width="18" height="3.5" rx="1.2" fill="{BLUE}"/>'
            f'<path d="M10 18.75h.5M14 18.75h.5M18 18.75h.5M22 18.75h.5" {s(PAPER, 1.6)}/>',
    "classic": old_computer(),
    "classicoff": old_computer() + stop_badge(),
    "eject": f'<path d="M16 6l10 11H6z" fill="{INK}"/><rect x="6" y="21" width="20" height="4" rx="1" fill="{INK}"/>',
    # Addresses: open a web address; write a mail.
    "URL": globe(14, 14, 11) + f'<path d="M19 17v12l3-3 2.2 4.5 2.2-1-2.2-4.5h4z" fill="{PAPER}" {s(INK, 1.5)}/>',
    "mailto": f'<rect x="3" y="7" width="26" height="18" rx="2" fill="{PAPER}" {s()}/>'
              f'<path d="M3.5 8l12.5 10 12.5-10" {s(BLUE, 2)}/>',
    # Windows: bring to front, resize, scroll, go to the next.
    "window": window(3, 3, 22, 18) + f'<path d="M20 25h9M29 25v-9M29 25l-7-7" {s(BLUE, 2.2)}/>'
              f'<path d="M25 21v4h4" {s(BLUE, 2.2)}/>',
}


def write(drawings, folder_name):
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", folder_name)
    os.makedirs(folder, exist_ok=True)
    for name, body in drawings.items():
        with open(os.path.join(folder, name + ".svg"), "w", encoding="utf-8") as out:
            out.write(HEAD + body.replace("/><", "/>\n<") + "\n</svg>\n")


def main():
    write(IMAGES, "images")
    write(MODELS, "model-images")


if __name__ == "__main__":
    main()
