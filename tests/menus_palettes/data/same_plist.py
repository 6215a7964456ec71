#!/usr/bin/env python3
"""same_plist.py A B [KEY]: exit 0 when the two property-list files (or their KEY arrays) hold
the same values of the same types all the way down (True and 1 differ here, as do 1 and 1.0)."""
import plistlib
import sys


def same(a, b, at="/"):
    if type(a) is not type(b):
        return f"{at}: {type(a).__name__} vs {type(b).__name__}"
    if isinstance(a, dict):
        if sorted(a) != sorted(b):
            return f"{at}: keys {sorted(a)} vs {sorted(b)}"
        for k in a:
            r = same(a[k], b[k], f"{at}{k}/")
            if r:
                return r
        return None
    if isinstance(a, list):
        if len(a) != len(b):
            return f"{at}: {len(a)} vs {len(b)} items"
        for i, (x, y) in enumerate(zip(a, b)):
            r = same(x, y, f"{at}{i}/")
            if r:
                return r
        return None
    return None if a == b else f"{at}: {a!r} vs {b!r}"


with open(sys.argv[1], "rb") as f:
    first = plistlib.load(f)
with open(sys.argv[2], "rb") as f:
    second = plistlib.load(f)
if len(sys.argv) > 3:
    first, second = first[sys.argv[3]], second[sys.argv[3]]
problem = same(first, second)
if problem:
    print(problem)
    sys.exit(1)
