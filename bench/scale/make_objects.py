#!/usr/bin/env python3
"""Writes the object files of a large user: N actions, N shortcuts and N launchers.

Written with Python's own property-list writer, so the engine reads files that none of its
own code wrote. Every shortcut is active in the universal context, uses one shell-command
action and one launcher: hot keys (some with a second key), application events, and sleep
and wake events. No launcher fires at start.

    make_objects.py <folder> <count> [marker]

With a marker path, one more shortcut, on Control-Option-` (a key no other launcher uses),
creates that file: the hot key the benchmark presses.
"""
import plistlib
import sys
from pathlib import Path

SHIFT, CONTROL, OPTION, COMMAND = 0x20000, 0x40000, 0x80000, 0x100000
MODIFIER_SETS = [
    m
    for m in (
        CONTROL | OPTION, CONTROL | COMMAND, OPTION | COMMAND, CONTROL | OPTION | SHIFT,
        CONTROL | COMMAND | SHIFT, OPTION | COMMAND | SHIFT, CONTROL | OPTION | COMMAND,
        CONTROL | SHIFT, OPTION | SHIFT, COMMAND | SHIFT, CONTROL, OPTION, COMMAND,
    )
]
RECT = "{{120, 340}, {560, 420}}"


def action(i):
    return {
        "actionID": i,
        "actionclass": "CommandShortcut",
        "actionname": f"Command number {i}",
        "actioneditorrect": RECT,
        "actiondata": {"Action": 1, "InTerminal": False, "Source": f"printf '%s\\n' {i} >> \"$HOME/qova-bench.log\""},
    }


def launcher(i):
    kind = i % 20
    if kind < 8:
        key = (i // 13) % 50
        params = {
            "launcherkeycode": key | MODIFIER_SETS[i % len(MODIFIER_SETS)],
            "launcherkeyrelease": False,
            "launcherkeyrepeat": kind == 7,
            "launcherkeyrepeatdelay": 0.5,
        }
        if kind >= 5:
            params["launcherkeysecondcode"] = (i // 7) % 40
        return {"launcherID": i, "launchertype": 0, "launcherparams": params, "launchereditorrect": RECT}
    if kind < 15:
        params = {"launcherapplicationtype": i % 4, "launcherapplicationapp": f"Application{i % 500}"}
        return {"launcherID": i, "launchertype": 2, "launcherparams": params, "launchereditorrect": RECT}
    return {"launcherID": i, "launchertype": 3, "launcherparams": {"launchersystemtype": 1 + i % 2},
            "launchereditorrect": RECT}


def shortcut(i):
    once = {"runrepeatnum": 0, "runrepeatpause": 0.0}
    return {
        "cutID": i,
        "cutname": f"Shortcut number {i}",
        "cuteditorrect": RECT,
        "cutimage": b"",
        "cutrunparams": once,
        "cutactions": [{
            "cutactionID": i,
            "cutactionactive": True,
            "cutactionrunparams": once,
            "cutactionresultparams": {"resultsuccess": 0, "resultfailing": 2, "resultdelay": 5.0},
        }],
        "cutlaunchers": [{"cutlauncherID": i, "cutlauncheractive": True}],
        "cutcontexts": [{"cutcontextID": 0, "cutcontextactive": True}],
    }


def write(folder, name, key, objects):
    with open(folder / name, "wb") as out:
        plistlib.dump({"nextID": len(objects), key: objects}, out, fmt=plistlib.FMT_XML)


def main():
    folder, count = Path(sys.argv[1]), int(sys.argv[2])
    folder.mkdir(parents=True, exist_ok=True)
    actions = [action(i) for i in range(count)]
    launchers = [launcher(i) for i in range(count)]
    shortcuts = [shortcut(i) for i in range(count)]
    if len(sys.argv) > 3:
        probe = action(count)
        probe["actiondata"]["Source"] = f": > '{sys.argv[3]}'"
        actions.append(probe)
        launchers.append({"launcherID": count, "launchertype": 0, "launchereditorrect": RECT,
                          "launcherparams": {"launcherkeycode": 50 | CONTROL | OPTION, "launcherkeyrelease": False,
                                             "launcherkeyrepeat": False, "launcherkeyrepeatdelay": 0.5}})
        shortcuts.append(shortcut(count))
    universal = {"contextID": 0, "contextname": "Universal", "contexttype": 0, "contextparams": {},
                 "contextrules": [], "contexteditorrect": RECT}
    write(folder, "Actions.plist", "actionsarray", actions)
    write(folder, "Launchers.plist", "launchersarray", launchers)
    write(folder, "Shortcuts.plist", "shortcutsarray", shortcuts)
    write(folder, "Contexts.plist", "contextsarray", [universal] if count else [])
    write(folder, "Menus.plist", "menusarray", [])
    write(folder, "Palettes.plist", "palettesarray", [])


if __name__ == "__main__":
    main()
