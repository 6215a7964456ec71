#!/usr/bin/env python3
"""Writes PaletteGeometryCases.plist: palettes given as their stored settings and the panel both
programs must build from them (grid, cell, button corners, where the content lies, where the
palette's window goes with its 16-point title strip above the content, kept on the screen only at
the top, and where the content then lies in both programs), worked out by hand here rather than by our code. "measured" cases depend on the font: their cell comes from
the names measured in the palette's font. Run it from this folder after changing the cases."""
import plistlib

SCREEN = "{1440, 900}"


def case(name, count, item_type, in_width, size, location="{0, 0}", origin=0, **expected):
    entry = {"name": name, "items": [f"Item {n + 1}" for n in range(count)], "itemType": item_type,
             "itemsInWidth": in_width, "imageSize": size, "fontSize": 13, "location": location,
             "origin": origin, "screen": SCREEN}
    entry.update(expected)
    return entry


def corners(points):
    return ["{%d, %d}" % p for p in points]


cases = [
    case("five in rows of three", 5, 1, 3, 32, columns=3, rows=2, cell="{34, 34}",
         positions=corners([(0, 0), (34, 0), (68, 0), (0, 34), (34, 34)]), contentTopLeft="{0, 0}",
         windowTopLeft="{0, 0}", placedContentTopLeft="{0, 16}"),
    case("two in a row of six", 2, 1, 6, 20, columns=2, rows=1, cell="{22, 22}",
         positions=corners([(0, 0), (22, 0)]), contentTopLeft="{0, 0}", windowTopLeft="{0, 0}", placedContentTopLeft="{0, 16}"),
    case("no items", 0, 1, 3, 32, location="{100, 50}", origin=2, columns=0, rows=0, cell="{34, 34}",
         positions=[], contentTopLeft="{1340, 850}", windowTopLeft="{1340, 834}", placedContentTopLeft="{1340, 850}"),
    case("unknown style", 3, 7, 2, 32, columns=2, rows=2, cell="{2, 2}",
         positions=corners([(0, 0), (2, 0), (0, 2)]), contentTopLeft="{0, 0}", windowTopLeft="{0, 0}", placedContentTopLeft="{0, 16}"),
    case("items in width 0 counts as 1", 3, 1, 0, 10, columns=1, rows=3, cell="{12, 12}",
         positions=corners([(0, 0), (0, 12), (0, 24)]), contentTopLeft="{0, 0}", windowTopLeft="{0, 0}", placedContentTopLeft="{0, 16}"),
    case("negative items in width counts as 1", 2, 1, -4, 10, columns=1, rows=2, cell="{12, 12}",
         positions=corners([(0, 0), (0, 12)]), contentTopLeft="{0, 0}", windowTopLeft="{0, 0}", placedContentTopLeft="{0, 16}"),
    case("from the top-right corner", 1, 1, 1, 30, location="{200, 10}", origin=1, columns=1, rows=1,
         cell="{32, 32}", positions=corners([(0, 0)]), contentTopLeft="{1240, 10}", windowTopLeft="{1240, 0}", placedContentTopLeft="{1240, 16}"),
    case("from the bottom-left corner", 2, 1, 2, 30, location="{10, 100}", origin=3, columns=2, rows=1,
         cell="{32, 32}", positions=corners([(0, 0), (32, 0)]), contentTopLeft="{10, 800}",
         windowTopLeft="{10, 784}", placedContentTopLeft="{10, 800}"),
    case("past the bottom-right edge", 4, 1, 4, 30, location="{1400, 880}", origin=0, columns=4, rows=1,
         cell="{32, 32}", positions=corners([(0, 0), (32, 0), (64, 0), (96, 0)]), contentTopLeft="{1400, 880}",
         windowTopLeft="{1400, 864}", placedContentTopLeft="{1400, 880}"),
    case("text in one column", 3, 0, 1, 16, columns=1, rows=3, measured=True, contentTopLeft="{0, 0}",
         windowTopLeft="{0, 0}", placedContentTopLeft="{0, 16}"),
    case("text with the image at the left", 4, 4, 3, 24, columns=3, rows=2, measured=True,
         contentTopLeft="{0, 0}", windowTopLeft="{0, 0}", placedContentTopLeft="{0, 16}"),
]

with open("PaletteGeometryCases.plist", "wb") as f:
    plistlib.dump({"cases": cases}, f)
