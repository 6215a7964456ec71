#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>
#include <memory>
#include <optional>

struct xkb_keymap;

namespace qova {

// The names an XKB keymap is built from; empty fields take libxkbcommon's defaults.
struct KeymapNames
{
    QString rules;
    QString model;
    QString layout;
    QString variant;
    QString options;
};

// What one key types at one level. A dead key types nothing by itself; `character` is then the
// accent it stands for ('^' for a circumflex dead key), the character it gives when no letter
// completes it.
struct KeyCharacter
{
    char32_t character = 0;
    bool dead = false;
    quint32 keysym = 0;
};

// One key press as typing needs it: the key and the modifier keys held with it. `altGr` is the
// layout's third-level shift, pressed with the key `KeyboardLayout::levelThreeVirtualKey()`.
struct Keystroke
{
    int virtualKey = -1;
    bool shift = false;
    bool altGr = false;

    // The key code value of the keystroke (shift included; the third-level shift has no flag).
    int keycodeValue() const;
    bool operator==(const Keystroke &) const = default;
};

// How to type one character: one keystroke, or a dead key followed by the completing keystroke.
struct CharacterKeystrokes
{
    Keystroke first;
    std::optional<Keystroke> second;

    bool operator==(const CharacterKeystrokes &) const = default;
};

// The character tables of one keyboard layout (the first or the current group of an XKB
// keymap), indexed by virtual key code: what each key types without modifiers, with shift, with
// the third-level shift and with both; and the reverse map from a character to the keystrokes
// that type it. A snapshot: immutable once built, so any thread may read it.
class KeyboardLayout
{
public:
    enum Level { Plain = 0, Shifted = 1, AltGr = 2, AltGrShifted = 3 };
    static constexpr int kLevelCount = 4;
    static constexpr int kVirtualKeyCount = 128;

    // A layout without characters: every key reads as 0 and nothing can be typed.
    KeyboardLayout();
    static std::shared_ptr<const KeyboardLayout> empty();

    // Build from RMLVO names or from a keymap in the XKB text format; nullptr (and the reason in
    // `error`) when libxkbcommon cannot compile it. These need no display.
    static std::shared_ptr<const KeyboardLayout> fromNames(const KeymapNames &names, QString *error = nullptr);
    static std::shared_ptr<const KeyboardLayout> fromKeymapString(const QByteArray &keymap, QString *error = nullptr);
    // Build from a compiled keymap, using the given layout group.
    static std::shared_ptr<const KeyboardLayout> fromXkbKeymap(xkb_keymap *keymap, unsigned group = 0);

    bool isEmpty() const { return m_empty; }
    // The layout's own name ("English (US)", "German"), empty for the empty layout.
    QString name() const { return m_name; }

    KeyCharacter keyCharacter(int virtualKey, Level level) const;
    // The character a key code value types: the shifted character when the value has shift or
    // caps lock, the plain one otherwise (a dead key gives its accent). 0 when none.
    char32_t characterForKeycode(int keycodeValue) const;

    // The keystrokes that type a character: the first level (plain, shift, third level, both)
    // and the lowest virtual key that type it directly win; a character only a dead key makes
    // is the dead key followed by the completing character's own keystroke.
    std::optional<CharacterKeystrokes> keystrokesForCharacter(char32_t character) const;

    // The virtual key that carries a keysym (first the level that types it unshifted), -1 if none.
    int virtualKeyForKeysym(quint32 keysym) const;
    // The key that gives the third level, -1 when the layout has none.
    int levelThreeVirtualKey() const { return m_levelThreeKey; }

    // Same characters on every key and level, and the same typing map.
    bool sameTables(const KeyboardLayout &other) const;

private:
    bool m_empty = true;
    QString m_name;
    std::array<std::array<KeyCharacter, kLevelCount>, kVirtualKeyCount> m_keys {};
    QHash<char32_t, CharacterKeystrokes> m_typing;
    QHash<quint32, int> m_keysymKeys;
    int m_levelThreeKey = -1;
};

} // namespace qova
