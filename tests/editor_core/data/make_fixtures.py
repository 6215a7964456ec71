#!/usr/bin/env python3
"""Writes the editor-core object-file fixtures with Python's own property-list writer, in XML
(xml/) and binary (binary/) form, so that the editor's reading is checked against a writer that
is not ours. Run it from this folder after changing the objects below."""
import os
import plistlib

BIG = 9007199254740993  # above 2^53: a double would lose it
APP = "NoSuchApp-qova"  # no such program: no icon is looked up and added

actions = {
    "nextID": 12,
    "actionsarray": [
        {"actionID": 7, "actionclass": "FixtureMissingShortcut", "actionname": "Run backup",
         "actiondata": {"Action": 2, "command": "backup --all", "timeout": -30, "ratio": 0.125,
                        "flags": [True, False], "blob": b"\x00\x01\xfe\xff", "big": BIG},
         "actioneditorrect": "{{10, 20}, {300, 200}}", "actionnotused": False},
        {"actionID": 11, "actionclass": "FixtureMissingShortcut", "actionname": "Unused one",
         "actiondata": {"Action": 1}, "actioneditorrect": "{{0, 0}, {0, 0}}", "actionnotused": True},
    ],
}

launchers = {
    "nextID": 4294967295,
    "launchersarray": [
        {"launcherID": 0, "launchertype": 0, "launchereditorrect": "{{0, 0}, {0, 0}}",
         "launcherparams": {"launcherkeycode": 786449, "launcherkeysecondcode": 12, "launcherkeyrelease": False,
                            "launcherkeyrepeat": True, "launcherkeyrepeatdelay": 0.5}},
        {"launcherID": 1, "launchertype": 1, "launchereditorrect": "{{5, 5}, {100, 100}}",
         "launcherparams": {"launcherdatetype": 1, "launcherdatetime": "08:30:00", "launcherdatedays": [1, 3],
                            "launcherdatewarnover": 2}},
        {"launcherID": 2, "launchertype": 2, "launchereditorrect": "{{0, 0}, {0, 0}}",
         "launcherparams": {"launcherapplicationtype": 3, "launcherapplicationapp": APP}},
        {"launcherID": 3, "launchertype": 3, "launchereditorrect": "{{0, 0}, {0, 0}}",
         "launcherparams": {"launchersystemtype": 2}},
        {"launcherID": 4, "launchertype": 4, "launchereditorrect": "{{0, 0}, {0, 0}}",
         "launcherparams": {"launchercontexttype": 1}},
        {"launcherID": 5, "launchertype": 5, "launchereditorrect": "{{0, 0}, {0, 0}}",
         "launcherparams": {"launcherusbvendorid": 1523, "launcherusbproductid": 777,
                            "launcherusbproductname": "Pedal", "launcherusbtype": 1, "launcherusbcookie": 17,
                            "launcherusbmodifiers": 131072,
                            "launcherusbparamsdict": {"launcherusbwheelincrement": -10}}},
        {"launcherID": 6, "launchertype": 6, "launchereditorrect": "{{0, 0}, {0, 0}}",
         "launcherparams": {"launchercalendartype": 2}},
        {"launcherID": 7, "launchertype": 7, "launchereditorrect": "{{0, 0}, {0, 0}}",
         "launcherparams": {"launchernetworktype": 0}, "launcherfuture": BIG},
        {"launcherID": 4294967294, "launchertype": 5, "launchereditorrect": "{{0, 0}, {0, 0}}",
         "launcherparams": {"launcherusbvendorid": 1133, "launcherusbproductid": -1,
                            "launcherusbproductname": "Keypad", "launcherusbtype": 0, "launcherusbcookie": 4,
                            "launcherusbmodifiers": 0,
                            "launcherusbparamsdict": {"launcherusbbuttonusage": 4, "launcherusbbuttonrelease": False,
                                                      "launcherusbbuttonrepeat": True,
                                                      "launcherusbbuttonrepeatdelay": 0.25}}},
    ],
}

contexts = {
    "nextID": 3,
    "contextsarray": [
        {"contextID": 0, "contextname": "Everywhere", "contexttype": 0, "contextparams": {}, "contextrules": [],
         "contexteditorrect": "{{0, 0}, {0, 0}}"},
        {"contextID": 2, "contextname": "In the app", "contexttype": 1,
         "contextparams": {"contextactivatedapplication": APP},
         "contextrules": [{"ruletype": 1, "ruleactive": True, "ruleparams": {"ruleexcludekeycode": 786449}},
                          {"ruletype": 0, "ruleactive": False, "ruleparams": {}}],
         "contexteditorrect": "{{1, 2}, {3, 4}}", "contexticon": b"not an image, kept as it is"},
    ],
}

shortcuts = {
    "nextID": 40,
    "shortcutsarray": [
        {"cutID": 39, "cutname": "Backup", "cutimage": b"", "cuteditorrect": "{{0, 0}, {0, 0}}",
         "cutactions": [{"cutactionID": 7, "cutactionactive": True,
                         "cutactionrunparams": {"runrepeatnum": -1, "runrepeatpause": 1.5},
                         "cutactionresultparams": {"resultsuccess": 0, "resultfailing": 6, "resultdelay": 2.5}},
                        {"cutactionID": 7, "cutactionactive": False, "cutactionrunparams": {},
                         "cutactionresultparams": {}}],
         "cutlaunchers": [{"cutlauncherID": 0, "cutlauncheractive": True},
                          {"cutlauncherID": 4294967294, "cutlauncheractive": False}],
         "cutcontexts": [{"cutcontextID": 0, "cutcontextactive": True}, {"cutcontextID": 2, "cutcontextactive": False}],
         "cutrunparams": {"runrepeatnum": 3, "runrepeatpause": 0.0}},
        {"cutID": 5, "cutname": "No context left", "cutimage": b"", "cuteditorrect": "{{0, 0}, {0, 0}}",
         "cutactions": [], "cutlaunchers": [{"cutlauncherID": 7, "cutlauncheractive": True}], "cutcontexts": [],
         "cutrunparams": {}, "cutfuture": {"nested": [BIG, -BIG]}},
    ],
}

for form, fmt in (("xml", plistlib.FMT_XML), ("binary", plistlib.FMT_BINARY)):
    os.makedirs(form, exist_ok=True)
    for name, value in (("Actions", actions), ("Launchers", launchers), ("Contexts", contexts),
                        ("Shortcuts", shortcuts)):
        with open(os.path.join(form, name + ".plist"), "wb") as f:
            plistlib.dump(value, f, fmt=fmt, sort_keys=True)
