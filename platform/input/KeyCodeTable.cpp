/*
 * Translates keys and modifier flags between the program's key code values and the codes of evdev,
 * X11 and Qt. Key lookups run on a constant table of rows, which is indexed in both directions
 * when a lookup first needs it and is only read afterwards. The X11 key functions wrap the evdev
 * ones by adding or subtracting a fixed offset, and -1 passes through that chain as the answer for
 * an unknown key. Modifier conversions need no table: they test one bit at a time.
 */
#include "KeyCodeTable.h"

#include "KeyCode.h"

#include <array>
#include <linux/input-event-codes.h>

namespace qova {

namespace {

constexpr int kPad = KeyFlag::kNumericPad;
constexpr int kFn = KeyFlag::kFunction;
// Arrows carry both flags. KeyText adds "(Num)" only when the numeric pad flag stands without the
// function flag, so an arrow is not shown as a keypad key.
constexpr int kArrow = KeyFlag::kNumericPad | KeyFlag::kFunction;

// clang-format off
constexpr KeyCodeEntry kEntries[] = {
    {VirtualKey::A, KEY_A, "a", false, 0},
    {VirtualKey::S, KEY_S, "s", false, 0},
    {VirtualKey::D, KEY_D, "d", false, 0},
    {VirtualKey::F, KEY_F, "f", false, 0},
    {VirtualKey::H, KEY_H, "h", false, 0},
    {VirtualKey::G, KEY_G, "g", false, 0},
    {VirtualKey::Z, KEY_Z, "z", false, 0},
    {VirtualKey::X, KEY_X, "x", false, 0},
    {VirtualKey::C, KEY_C, "c", false, 0},
    {VirtualKey::V, KEY_V, "v", false, 0},
    {VirtualKey::IsoSection, KEY_102ND, "<", false, 0},
    {VirtualKey::B, KEY_B, "b", false, 0},
    {VirtualKey::Q, KEY_Q, "q", false, 0},
    {VirtualKey::W, KEY_W, "w", false, 0},
    {VirtualKey::E, KEY_E, "e", false, 0},
    {VirtualKey::R, KEY_R, "r", false, 0},
    {VirtualKey::Y, KEY_Y, "y", false, 0},
    {VirtualKey::T, KEY_T, "t", false, 0},
    {VirtualKey::Digit1, KEY_1, "1", false, 0},
    {VirtualKey::Digit2, KEY_2, "2", false, 0},
    {VirtualKey::Digit3, KEY_3, "3", false, 0},
    {VirtualKey::Digit4, KEY_4, "4", false, 0},
    {VirtualKey::Digit6, KEY_6, "6", false, 0},
    {VirtualKey::Digit5, KEY_5, "5", false, 0},
    {VirtualKey::Equal, KEY_EQUAL, "=", false, 0},
    {VirtualKey::Digit9, KEY_9, "9", false, 0},
    {VirtualKey::Digit7, KEY_7, "7", false, 0},
    {VirtualKey::Minus, KEY_MINUS, "-", false, 0},
    {VirtualKey::Digit8, KEY_8, "8", false, 0},
    {VirtualKey::Digit0, KEY_0, "0", false, 0},
    {VirtualKey::RightBracket, KEY_RIGHTBRACE, "]", false, 0},
    {VirtualKey::O, KEY_O, "o", false, 0},
    {VirtualKey::U, KEY_U, "u", false, 0},
    {VirtualKey::LeftBracket, KEY_LEFTBRACE, "[", false, 0},
    {VirtualKey::I, KEY_I, "i", false, 0},
    {VirtualKey::P, KEY_P, "p", false, 0},
    {VirtualKey::Return, KEY_ENTER, "Return", true, 0},
    {VirtualKey::L, KEY_L, "l", false, 0},
    {VirtualKey::J, KEY_J, "j", false, 0},
    {VirtualKey::Quote, KEY_APOSTROPHE, "'", false, 0},
    {VirtualKey::K, KEY_K, "k", false, 0},
    {VirtualKey::Semicolon, KEY_SEMICOLON, ";", false, 0},
    {VirtualKey::Backslash, KEY_BACKSLASH, "\\", false, 0},
    {VirtualKey::Comma, KEY_COMMA, ",", false, 0},
    {VirtualKey::Slash, KEY_SLASH, "/", false, 0},
    {VirtualKey::N, KEY_N, "n", false, 0},
    {VirtualKey::M, KEY_M, "m", false, 0},
    {VirtualKey::Period, KEY_DOT, ".", false, 0},
    {VirtualKey::Tab, KEY_TAB, "Tab", true, 0},
    {VirtualKey::Space, KEY_SPACE, "Space", true, 0},
    {VirtualKey::Grave, KEY_GRAVE, "`", false, 0},
    {VirtualKey::Delete, KEY_BACKSPACE, "Backspace", true, 0},
    {VirtualKey::Escape, KEY_ESC, "Escape", true, 0},
    {VirtualKey::RightCommand, KEY_RIGHTMETA, "Right Super", true, 0},
    {VirtualKey::Command, KEY_LEFTMETA, "Super", true, 0},
    {VirtualKey::Shift, KEY_LEFTSHIFT, "Shift", true, 0},
    {VirtualKey::CapsLock, KEY_CAPSLOCK, "Caps Lock", true, 0},
    {VirtualKey::Option, KEY_LEFTALT, "Alt", true, 0},
    {VirtualKey::Control, KEY_LEFTCTRL, "Control", true, 0},
    {VirtualKey::RightShift, KEY_RIGHTSHIFT, "Right Shift", true, 0},
    {VirtualKey::RightOption, KEY_RIGHTALT, "Right Alt", true, 0},
    {VirtualKey::RightControl, KEY_RIGHTCTRL, "Right Control", true, 0},
    {VirtualKey::F17, KEY_F17, "F17", true, kFn},
    {VirtualKey::KeypadDecimal, KEY_KPDOT, ".", false, kPad},
    {VirtualKey::KeypadMultiply, KEY_KPASTERISK, "*", false, kPad},
    {VirtualKey::KeypadPlus, KEY_KPPLUS, "+", false, kPad},
    {VirtualKey::KeypadClear, KEY_NUMLOCK, "Clear", true, kPad},
    {VirtualKey::VolumeUp, KEY_VOLUMEUP, "Volume Up", true, 0},
    {VirtualKey::VolumeDown, KEY_VOLUMEDOWN, "Volume Down", true, 0},
    {VirtualKey::Mute, KEY_MUTE, "Mute", true, 0},
    {VirtualKey::KeypadDivide, KEY_KPSLASH, "/", false, kPad},
    {VirtualKey::KeypadEnter, KEY_KPENTER, "Enter", true, kPad},
    {VirtualKey::KeypadMinus, KEY_KPMINUS, "-", false, kPad},
    {VirtualKey::F18, KEY_F18, "F18", true, kFn},
    {VirtualKey::F19, KEY_F19, "F19", true, kFn},
    {VirtualKey::KeypadEquals, KEY_KPEQUAL, "=", false, kPad},
    {VirtualKey::Keypad0, KEY_KP0, "0", false, kPad},
    {VirtualKey::Keypad1, KEY_KP1, "1", false, kPad},
    {VirtualKey::Keypad2, KEY_KP2, "2", false, kPad},
    {VirtualKey::Keypad3, KEY_KP3, "3", false, kPad},
    {VirtualKey::Keypad4, KEY_KP4, "4", false, kPad},
    {VirtualKey::Keypad5, KEY_KP5, "5", false, kPad},
    {VirtualKey::Keypad6, KEY_KP6, "6", false, kPad},
    {VirtualKey::Keypad7, KEY_KP7, "7", false, kPad},
    {VirtualKey::F20, KEY_F20, "F20", true, kFn},
    {VirtualKey::Keypad8, KEY_KP8, "8", false, kPad},
    {VirtualKey::Keypad9, KEY_KP9, "9", false, kPad},
    {VirtualKey::JisYen, KEY_YEN, "\xC2\xA5", false, 0},
    {VirtualKey::JisUnderscore, KEY_RO, "_", false, 0},
    {VirtualKey::JisKeypadComma, KEY_KPJPCOMMA, ",", false, kPad},
    {VirtualKey::F5, KEY_F5, "F5", true, kFn},
    {VirtualKey::F6, KEY_F6, "F6", true, kFn},
    {VirtualKey::F7, KEY_F7, "F7", true, kFn},
    {VirtualKey::F3, KEY_F3, "F3", true, kFn},
    {VirtualKey::F8, KEY_F8, "F8", true, kFn},
    {VirtualKey::F9, KEY_F9, "F9", true, kFn},
    {VirtualKey::JisEisu, KEY_MUHENKAN, "Eisu", true, 0},
    {VirtualKey::F11, KEY_F11, "F11", true, kFn},
    {VirtualKey::JisKana, KEY_HENKAN, "Kana", true, 0},
    {VirtualKey::F13, KEY_F13, "F13", true, kFn},
    {VirtualKey::F16, KEY_F16, "F16", true, kFn},
    {VirtualKey::F14, KEY_F14, "F14", true, kFn},
    {VirtualKey::F10, KEY_F10, "F10", true, kFn},
    {VirtualKey::ContextMenu, KEY_COMPOSE, "Menu", true, 0},
    {VirtualKey::F12, KEY_F12, "F12", true, kFn},
    {VirtualKey::F15, KEY_F15, "F15", true, kFn},
    {VirtualKey::Help, KEY_INSERT, "Insert", true, kFn},
    {VirtualKey::Home, KEY_HOME, "Home", true, kFn},
    {VirtualKey::PageUp, KEY_PAGEUP, "Page Up", true, kFn},
    {VirtualKey::ForwardDelete, KEY_DELETE, "Delete", true, kFn},
    {VirtualKey::F4, KEY_F4, "F4", true, kFn},
    {VirtualKey::End, KEY_END, "End", true, kFn},
    {VirtualKey::F2, KEY_F2, "F2", true, kFn},
    {VirtualKey::PageDown, KEY_PAGEDOWN, "Page Down", true, kFn},
    {VirtualKey::F1, KEY_F1, "F1", true, kFn},
    {VirtualKey::LeftArrow, KEY_LEFT, "Left Arrow", true, kArrow},
    {VirtualKey::RightArrow, KEY_RIGHT, "Right Arrow", true, kArrow},
    {VirtualKey::DownArrow, KEY_DOWN, "Down Arrow", true, kArrow},
    {VirtualKey::UpArrow, KEY_UP, "Up Arrow", true, kArrow},
};

// PC keys without a classic code of their own, read as the classic key at their position.
struct Alias
{
    // Indexes Index::byEvdev without a check, so it must stay below kMaxEvdev.
    int evdev;
    // Needs a row of its own in kEntries: x11KeycodesForVirtualKey() returns an empty list for a
    // key without one, before it looks at the aliases.
    int virtualKey;
};
// Aliases do not change evdevForVirtualKey(): F13 still gives KEY_F13, while KEY_F13 and KEY_SYSRQ
// both read as F13.
constexpr Alias kAliases[] = {
    {KEY_SYSRQ, VirtualKey::F13},
    {KEY_SCROLLLOCK, VirtualKey::F14},
    {KEY_PAUSE, VirtualKey::F15},
    {KEY_HELP, VirtualKey::Help},
};
// clang-format on

constexpr int kX11Offset = 8;
// Exclusive upper bound: it sizes the evdev index and guards lookups into it, so the accepted
// codes are 0 to 767.
constexpr int kMaxEvdev = 0x300;

// Both directions over kEntries, so that a lookup is one array access instead of a search through
// the rows.
struct Index
{
    // Null where no row has the code, as for 52 and 63. The pointers stay valid because kEntries
    // lives as long as the process.
    std::array<const KeyCodeEntry *, 128> byVirtualKey {};
    std::array<short, kMaxEvdev> byEvdev {};

    Index()
    {
        // Zero is the virtual key of A, so a gap left at zero would read as that letter; -1 marks
        // it as unknown.
        byEvdev.fill(-1);
        for (const auto &entry : kEntries) {
            // Neither index is range-checked here: a new row needs a virtual key below 128 and an
            // evdev code below kMaxEvdev. A row that repeats a code silently replaces the earlier
            // one in that direction.
            byVirtualKey[entry.virtualKey] = &entry;
            byEvdev[entry.evdev] = short(entry.virtualKey);
        }
        // Runs after the rows, so an alias would win over a row with the same evdev code; at
        // present no code is in both tables.
        for (const auto &alias : kAliases)
            byEvdev[alias.evdev] = short(alias.virtualKey);
    }
};

const Index &index()
{
    // Built on the first call; the language guarantees that this happens once even when several
    // threads arrive together. Nothing changes it later, so reads need no lock.
    static const Index idx;
    return idx;
}

// X11 core modifier masks.
constexpr unsigned kX11Shift = 1u << 0;
constexpr unsigned kX11Lock = 1u << 1;
constexpr unsigned kX11Control = 1u << 2;
constexpr unsigned kX11Mod1 = 1u << 3;
constexpr unsigned kX11Mod4 = 1u << 6;

} // namespace

std::span<const KeyCodeEntry> KeyCodeTable::entries()
{
    return kEntries;
}

const KeyCodeEntry *KeyCodeTable::entryForVirtualKey(int virtualKey)
{
    // Drops the modifier flags, so a whole key code value can be passed: 0x100006 (command and Z)
    // becomes 6. The result is never negative either; -1 becomes 0xFFFF and fails the range test
    // below.
    const int vk = virtualKey & KeyMask::kVirtualKey;
    if (vk >= int(index().byVirtualKey.size()))
        return nullptr;
    // Still null for a code within range that has no row, so callers have to test the result.
    return index().byVirtualKey[vk];
}

int KeyCodeTable::evdevForVirtualKey(int virtualKey)
{
    const KeyCodeEntry *entry = entryForVirtualKey(virtualKey);
    // A valid virtual key can be 0, but a missing one is told apart by the null entry, not by its
    // number.
    return entry ? entry->evdev : -1;
}

int KeyCodeTable::x11KeycodeForVirtualKey(int virtualKey)
{
    const int evdev = evdevForVirtualKey(virtualKey);
    // The test comes before the addition, since -1 + 8 would give 7 and look like a key code. For
    // A, KEY_A is 30 and the result is 38.
    return evdev < 0 ? -1 : evdev + kX11Offset;
}

int KeyCodeTable::virtualKeyForEvdev(int evdev)
{
    // Codes come from outside the table, so both ends are checked before the array is indexed.
    if (evdev < 0 || evdev >= kMaxEvdev)
        return -1;
    // Gives -1 for a gap, but 0 for A, so callers must test for a negative result and not for
    // zero.
    return index().byEvdev[evdev];
}

int KeyCodeTable::virtualKeyForX11Keycode(int keycode)
{
    // Key codes below 8 turn negative here and come back as -1 from the range check. 38 becomes
    // 30, which is KEY_A, and gives 0.
    return virtualKeyForEvdev(keycode - kX11Offset);
}

QList<int> KeyCodeTable::x11KeycodesForVirtualKey(int virtualKey)
{
    QList<int> keycodes;
    // Without a key of its own the virtual key yields an empty list, not a list holding -1.
    const int own = x11KeycodeForVirtualKey(virtualKey);
    if (own < 0)
        return keycodes;
    keycodes.append(own);
    // The aliases hold bare virtual keys, so the flags must be masked off before comparing;
    // x11KeycodeForVirtualKey() did so only for its own lookup.
    const int vk = virtualKey & KeyMask::kVirtualKey;
    // F13 gives 191 for KEY_F13 (183 + 8), then 107 for KEY_SYSRQ (99 + 8). Most keys match no
    // alias and keep a single code.
    for (const auto &alias : kAliases) {
        if (alias.virtualKey == vk)
            keycodes.append(alias.evdev + kX11Offset);
    }
    return keycodes;
}

int KeyCodeTable::eventFlagsForVirtualKey(int virtualKey)
{
    const KeyCodeEntry *entry = entryForVirtualKey(virtualKey);
    // Returns only flags, without the virtual key, so the result can be combined with a key code
    // by a bitwise or.
    return entry ? entry->eventFlags : 0;
}

unsigned KeyCodeTable::x11ModifiersForFlags(int flags)
{
    // Shift and command, 0x120000, give 1 | 64 = 0x41. The numeric pad and function flags have no
    // bit here and leave the state unchanged.
    unsigned state = 0;
    if (flags & KeyFlag::kShift)
        state |= kX11Shift;
    if (flags & KeyFlag::kCapsLock)
        state |= kX11Lock;
    if (flags & KeyFlag::kControl)
        state |= kX11Control;
    if (flags & KeyFlag::kOption)
        state |= kX11Mod1;
    if (flags & KeyFlag::kCommand)
        state |= kX11Mod4;
    return state;
}

int KeyCodeTable::flagsForX11Modifiers(unsigned state)
{
    // The inverse for the five shared modifiers: 0x41 gives 0x120000 again. Num lock, usually on
    // Mod2, is among the bits that leave no trace, so it cannot alter the resulting flags.
    int flags = 0;
    if (state & kX11Shift)
        flags |= KeyFlag::kShift;
    if (state & kX11Lock)
        flags |= KeyFlag::kCapsLock;
    if (state & kX11Control)
        flags |= KeyFlag::kControl;
    if (state & kX11Mod1)
        flags |= KeyFlag::kOption;
    if (state & kX11Mod4)
        flags |= KeyFlag::kCommand;
    return flags;
}

Qt::KeyboardModifiers KeyCodeTable::qtModifiersForFlags(int flags)
{
    // Starts with no modifiers. Caps lock with shift, 0x30000, gives just Qt::ShiftModifier, so
    // converting back yields 0x20000.
    Qt::KeyboardModifiers modifiers;
    if (flags & KeyFlag::kShift)
        modifiers |= Qt::ShiftModifier;
    if (flags & KeyFlag::kControl)
        modifiers |= Qt::ControlModifier;
    if (flags & KeyFlag::kOption)
        modifiers |= Qt::AltModifier;
    if (flags & KeyFlag::kCommand)
        modifiers |= Qt::MetaModifier;
    if (flags & KeyFlag::kNumericPad)
        modifiers |= Qt::KeypadModifier;
    return modifiers;
}

int KeyCodeTable::flagsForQtModifiers(Qt::KeyboardModifiers modifiers)
{
    // The function flag cannot be recovered from Qt: an arrow's modifiers give at most the numeric
    // pad flag, and eventFlagsForVirtualKey() is what supplies the full pair for such a key.
    int flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= KeyFlag::kShift;
    if (modifiers & Qt::ControlModifier)
        flags |= KeyFlag::kControl;
    if (modifiers & Qt::AltModifier)
        flags |= KeyFlag::kOption;
    if (modifiers & Qt::MetaModifier)
        flags |= KeyFlag::kCommand;
    if (modifiers & Qt::KeypadModifier)
        flags |= KeyFlag::kNumericPad;
    return flags;
}

} // namespace qova
