#!/usr/bin/env python3
"""Writes the menus and palettes object-file fixtures with Python's own property-list writer,
in XML (xml/) and binary (binary/) form, so that the editor's reading and writing are checked
against a writer that is not ours. Run it from this folder after changing the objects below."""
import os
import plistlib
import struct

BIG = 9007199254740993  # above 2^53: a double would lose it
CMD_SHIFT_K = 0x100000 | 0x20000 | 40  # command + shift + K (virtual key 40)


def tiff_rgb(width, height, rgb):
    """An uncompressed RGB TIFF of one colour, little-endian, one strip."""
    pixels = bytes(rgb) * (width * height)
    entries = []
    bits_offset = 8  # BitsPerSample values live right after the header
    extra = struct.pack("<HHH", 8, 8, 8)
    ifd_offset = 8 + len(extra)
    count = 9
    data_offset = ifd_offset + 2 + count * 12 + 4

    def entry(tag, kind, n, value):
        if kind == 3 and n == 1:
            return struct.pack("<HHIHH", tag, kind, n, value, 0)
        return struct.pack("<HHII", tag, kind, n, value)

    entries = [
        entry(256, 3, 1, width),
        entry(257, 3, 1, height),
        entry(258, 3, 3, bits_offset),
        entry(259, 3, 1, 1),
        entry(262, 3, 1, 2),
        entry(273, 4, 1, data_offset),
        entry(277, 3, 1, 3),
        entry(278, 3, 1, height),
        entry(279, 4, 1, len(pixels)),
    ]
    return (b"II*\x00" + struct.pack("<I", ifd_offset) + extra + struct.pack("<H", count) + b"".join(entries)
            + struct.pack("<I", 0) + pixels)


contexts = {"nextID": 3, "contextsarray": [
    {"contextID": 0, "contextname": "Everywhere", "contexttype": 0, "contextparams": {}, "contextrules": [],
     "contexteditorrect": "{{0, 0}, {0, 0}}"},
    {"contextID": 1, "contextname": "In the editor", "contexttype": 1,
     "contextparams": {"contextactivatedapplication": "NoSuchApp-qova"}, "contextrules": [],
     "contexteditorrect": "{{0, 0}, {0, 0}}"},
    {"contextID": 2, "contextname": "Elsewhere", "contexttype": 2,
     "contextparams": {"contextactivatedapplication": "NoSuchApp-qova"}, "contextrules": [],
     "contexteditorrect": "{{0, 0}, {0, 0}}"},
]}

launchers = {"nextID": 3, "launchersarray": [
    {"launcherID": 0, "launchertype": 0, "launchereditorrect": "{{0, 0}, {0, 0}}",
     "launcherparams": {"launcherkeycode": CMD_SHIFT_K, "launcherkeyrelease": False, "launcherkeyrepeat": False,
                        "launcherkeyrepeatdelay": 0.0}},
    {"launcherID": 1, "launchertype": 0, "launchereditorrect": "{{0, 0}, {0, 0}}",
     "launcherparams": {"launcherkeycode": 0, "launcherkeyrelease": False, "launcherkeyrepeat": False,
                        "launcherkeyrepeatdelay": 0.0}},
    {"launcherID": 2, "launchertype": 1, "launchereditorrect": "{{0, 0}, {0, 0}}",
     "launcherparams": {"launcherdatetype": 0, "launcherdatetime": "12:00:00", "launcherdatedays": [],
                        "launcherdatewarnover": 1}},
]}

actions = {"nextID": 3, "actionsarray": [
    {"actionID": 0, "actionclass": "FixtureMissingShortcut", "actionname": "Open terminal",
     "actiondata": {"Action": 1}, "actioneditorrect": "{{0, 0}, {0, 0}}"},
    {"actionID": 1, "actionclass": "FixtureMissingShortcut", "actionname": "Say hello",
     "actiondata": {"Action": 2}, "actioneditorrect": "{{0, 0}, {0, 0}}"},
    {"actionID": 2, "actionclass": "FixtureMissingShortcut", "actionname": "Unused",
     "actiondata": {"Action": 1}, "actioneditorrect": "{{0, 0}, {0, 0}}"},
]}


def cut(cut_id, name, action_ids, launcher_ids):
    return {"cutID": cut_id, "cutname": name, "cutimage": b"",
            "cutactions": [{"cutactionID": a, "cutactionactive": True, "cutactionrunparams": {},
                            "cutactionresultparams": {}} for a in action_ids],
            "cutlaunchers": [{"cutlauncherID": l, "cutlauncheractive": True} for l in launcher_ids],
            "cutcontexts": [{"cutcontextID": 0, "cutcontextactive": True}],
            "cutrunparams": {"runrepeatnum": 1, "runrepeatpause": 0.0}, "cuteditorrect": "{{0, 0}, {0, 0}}"}


shortcuts = {"nextID": 3, "shortcutsarray": [
    cut(0, "Backup", [0], [0]),
    cut(1, "Mail", [1], [1]),
    cut(2, "Plain", [], []),
]}


def item(kind, active, params):
    return {"menuitemtype": kind, "menuitemactive": active, "menuitemparams": params}


menus = {"nextID": 4, "menusarray": [
    {"menuID": 0, "menuname": "Main", "menuimage": b"", "menuinbar": False, "menuimageinbar": False,
     "menunameinbar": True, "menushowimage": True, "menushowcombo": True,
     "menuitems": [
         item(1, True, {"menuitemshortcutID": 0}),
         item(2, True, {"menuitemactionID": 1}),
         item(0, True, {"menuitemseparatorlabel": ""}),
         item(0, True, {"menuitemseparatorlabel": "Tools below"}),
         item(3, True, {"menuitemmenuID": 1}),
         item(1, False, {"menuitemshortcutID": 2}),
         item(9, True, {"menuitemfuture": "kept"}),
         item(1, True, {"menuitemshortcutID": 1}),
         item(2, True, {"menuitemactionID": 99}),
     ],
     "menulaunchers": [{"cutlauncherID": 2, "cutlauncheractive": True}],
     "menucontexts": [{"cutcontextID": 0, "cutcontextactive": True}, {"cutcontextID": 1, "cutcontextactive": False}],
     "menueditorrect": "{{10, 20}, {400, 300}}"},
    {"menuID": 1, "menuname": "Tools", "menuimage": tiff_rgb(16, 16, (200, 40, 40)), "menuinbar": True,
     "menuimageinbar": True, "menunameinbar": False, "menushowimage": False, "menushowcombo": False,
     "menuitems": [item(2, True, {"menuitemactionID": 0}), item(1, True, {"menuitemshortcutID": 2})],
     "menulaunchers": [], "menucontexts": [{"cutcontextID": 2, "cutcontextactive": True}],
     "menueditorrect": "{{0, 0}, {0, 0}}"},
    {"menuID": 2, "menuname": "Nowhere", "menuimage": b"", "menuinbar": False, "menuimageinbar": False,
     "menunameinbar": False, "menushowimage": False, "menushowcombo": False, "menuitems": [],
     "menulaunchers": [], "menucontexts": [], "menueditorrect": "{{0, 0}, {0, 0}}"},
    {"menuID": 3, "menuname": "Men\u00fc \u2603", "menuinbar": False, "menuimageinbar": False,
     "menunameinbar": False, "menushowimage": True, "menushowcombo": False,
     "menuitems": [item(0, True, {"menuitemseparatorlabel": "\u00e9t\u00e9"})],
     "menulaunchers": [], "menucontexts": [{"cutcontextID": 0, "cutcontextactive": True}],
     "menueditorrect": "{{0, 0}, {0, 0}}", "menuweight": 0.5, "menubig": BIG},
]}


def pitem(kind, active, params):
    return {"paletteitemtype": kind, "paletteitemactive": active, "paletteitemparams": params}


palettes = {"nextID": 2, "palettesarray": [
    {"palettename": "Tool palette", "paletteID": 0, "paletteshowactive": True, "palettelocationorigin": 2,
     "palettelocation": "{120, 80.5}", "palettetitleoutside": False, "paletteoutsidetransparency": 30,
     "paletteitemsinwidth": 3, "paletteitemstype": 4, "paletteitemsimagesize": 24, "paletteitemsfontsize": 12,
     "paletteitems": [
         pitem(1, True, {"paletteitemshortcutID": 0}),
         pitem(2, True, {"paletteitemactionID": 1}),
         pitem(2, False, {"paletteitemactionID": 0}),
         pitem(7, True, {"future": "kept"}),
         pitem(1, True, {"paletteitemshortcutID": 1}),
     ],
     "palettecontexts": [{"cutcontextID": 0, "cutcontextactive": True}],
     "palettelaunchers": [{"cutlauncherID": 0, "cutlauncheractive": False}],
     "paletteeditorrect": "{{1, 2}, {3, 4}}",
     "palettefuture": {"nested": [1, 2.5, True, b"\x00\xff"], "when": "later"}},
    {"palettename": "Loose", "paletteID": 1, "paletteshowactive": False, "palettelocationorigin": 0,
     "palettelocation": "{0, 0}", "palettetitleoutside": True, "paletteoutsidetransparency": 0,
     "paletteitemsinwidth": 0, "paletteitemstype": 0, "paletteitemsimagesize": 16, "paletteitemsfontsize": 11,
     "paletteitems": [pitem(2, True, {"paletteitemactionID": 0})], "palettecontexts": [], "palettelaunchers": [],
     "paletteeditorrect": "{{0, 0}, {0, 0}}"},
]}

files = {"Contexts.plist": contexts, "Launchers.plist": launchers, "Actions.plist": actions,
         "Shortcuts.plist": shortcuts, "Menus.plist": menus, "Palettes.plist": palettes}

for folder, form in (("xml", plistlib.FMT_XML), ("binary", plistlib.FMT_BINARY)):
    os.makedirs(folder, exist_ok=True)
    for name, content in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            plistlib.dump(content, f, fmt=form)
