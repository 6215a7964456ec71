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
    "pref2": keycap(3, 8, 26, 17, f'<path d="M7 13h2M12 13h2M17 13h2M22 13h3M9 19h14" {s(INK, 2)}/>'),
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
    "QovaButton": button(4, 7, 24, 18, rx=5, fill=BLUE) + f'<path d="M18 10l-6 8h4l-2 5 6-8h-4z" fill="{PAPER}"/>',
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
    "family1002": f'<path d="M3 9a2 2 0 0 1 2-2h7l3 3h12a2 2 0 0 1 2 2v13a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z" '
                  f'fill="{AMBER}" {s(INK, 1.8)}/>'
                  f'<path d="M3 13h26" {s(INK, 1.4)}/>',
    # Documents: a sheet with lines.
    "family1003": f'<path d="M8 3h11l6 6v20H8z" fill="{PAPER}" {s()}/>'
                  f'<path d="M19 3v6h6" {s(INK, 1.6)}/>'
                  f'<path d="M11.5 15h10M11.5 19h10M11.5 23h7" {s(GREY, 1.6)}/>',
    # System: a gear.
    "family1004": gear(),
    # Addresses: a globe.
    "family1005": f'<circle cx="16" cy="16" r="12" fill="{PAPER}" {s()}/>'
                  f'<ellipse cx="16" cy="16" rx="5" ry="12" {s(BLUE, 1.6)}/>'
                  f'<path d="M4 16h24M6 10h20M6 22h20" {s(BLUE, 1.4)}/>',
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
    "family1011": keycap(3, 8, 26, 17, f'<path d="M7 13h2M12 13h2M17 13h2M22 13h3M9 19h14" {s(INK, 2)}/>'),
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
    "family1015": f'<path d="M8 4h17a3 3 0 0 1 0 6h-2v16a3 3 0 0 1-3 3H6a3 3 0 0 1 0-6h2z" fill="{PAPER}" {s()}/>'
                  f'<path d="M14 13c-2 0-2 1-2 2.5S11 18 10.5 18c.5 0 1.5.5 1.5 2s0 2.5 2 2.5'
                  f'M17 13c2 0 2 1 2 2.5s1 2.5 1.5 2.5c-.5 0-1.5.5-1.5 2s0 2.5-2 2.5" {s(BLUE, 1.6)}/>',
    # Printing: a printer.
    "family1016": f'<rect x="9" y="4" width="14" height="8" fill="{PAPER}" {s(INK, 1.6)}/>'
                  f'<rect x="3" y="11" width="26" height="12" rx="2.5" fill="{GREY}" {s()}/>'
                  f'<rect x="9" y="19" width="14" height="9" fill="{PAPER}" {s(INK, 1.6)}/>'
                  f'<circle cx="24.5" cy="15" r="1.2" fill="{GREEN}"/>',
    # Other actions: three dots on a tile.
    "family1017": f'<rect x="4" y="4" width="24" height="24" rx="6" fill="{PAPER}" {s(GREY)}/>'
                  f'<circle cx="10" cy="16" r="2" fill="{INK}"/><circle cx="16" cy="16" r="2" fill="{INK}"/>'
                  f'<circle cx="22" cy="16" r="2" fill="{INK}"/>',
    # More actions: a plus on a tile.
    "family1018": f'<rect x="4" y="4" width="24" height="24" rx="6" fill="{PAPER}" {s(GREY)}/>'
                  f'<path d="M16 10v12M10 16h12" {s(INK, 2.4)}/>',
    # Qova itself: the program's bolt on a button.
    "family1019": button(4, 7, 24, 18, rx=5, fill=BLUE) + f'<path d="M18 10l-6 8h4l-2 5 6-8h-4z" fill="{PAPER}"/>',
    # Another application: a window with a pointer finger on it.
    "family1020": window() + f'<path d="M14 14l0 10 2.5-2.5 2 4 2-1-2-4h3.5z" fill="{PAPER}" {s(INK, 1.5)}/>',
}


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "images")
    os.makedirs(folder, exist_ok=True)
    for name, body in IMAGES.items():
        with open(os.path.join(folder, name + ".svg"), "w", encoding="utf-8") as out:
            out.write(HEAD + body.replace("/><", "/>\n<") + "\n</svg>\n")


if __name__ == "__main__":
    main()
