#pragma once

#include <QList>
#include <QString>
#include <Qt>
#include <span>

namespace qova {

// One key of the keyboard as both sides name it: the virtual key code of our key code values
// and the Linux evdev code (the X11 key code is the evdev code plus 8), joined by the key's
// physical position.
struct KeyCodeEntry
{
    int virtualKey;
    int evdev;
    // English name of a key that types no character of its own (Return, F1, Left Arrow...);
    // for a character key, the character it types on a US layout, the name of last resort.
    const char *name;
    bool special; // true when `name` names the key rather than standing in for its character
    int eventFlags; // numeric pad / function flags a key event of this key carries
};

// The one translation table between our virtual key codes and evdev / X11 key codes, and
// between our modifier flags and the X11 and Qt modifiers.
//
// X11 modifiers follow the usual XKB assignment: Alt on Mod1 and Super on Mod4.
class KeyCodeTable
{
public:
    static std::span<const KeyCodeEntry> entries();
    static const KeyCodeEntry *entryForVirtualKey(int virtualKey);

    // -1 when the virtual key (bits 0..15 of the argument) has no key on a Linux keyboard.
    static int evdevForVirtualKey(int virtualKey);
    static int x11KeycodeForVirtualKey(int virtualKey);
    // -1 when the key has no virtual key code. Besides each entry's own key, a few keys that
    // sit at a classic key's position map to it (Print Screen, Scroll Lock and Pause to F13,
    // F14 and F15, the Help key to the Insert position).
    static int virtualKeyForEvdev(int evdev);
    static int virtualKeyForX11Keycode(int keycode);
    // Every X11 key code that reads as this virtual key: its own first, then the others above.
    // What a hot-key grab has to cover.
    static QList<int> x11KeycodesForVirtualKey(int virtualKey);

    // The numeric pad / function flags a key event of this key carries (keypad keys, function
    // keys, the arrows and the editing keys); 0 for other or unknown keys.
    static int eventFlagsForVirtualKey(int virtualKey);

    // Shift, Lock, Control, Mod1 (option) and Mod4 (command); other bits are dropped both ways.
    static unsigned x11ModifiersForFlags(int flags);
    static int flagsForX11Modifiers(unsigned state);

    // Shift, Control, Alt (option), Meta (command) and Keypad (numeric pad). Qt has no caps
    // lock or function modifier, so those flags are dropped.
    static Qt::KeyboardModifiers qtModifiersForFlags(int flags);
    static int flagsForQtModifiers(Qt::KeyboardModifiers modifiers);
};

} // namespace qova
