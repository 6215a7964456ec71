/*
 * Checks the texts shown for key codes and the recognition of shortcuts that the desktop has
 * taken. A KeyText gets its surroundings through replaceable functions: a layout provider, a
 * string lookup and a reader for the system's shortcuts. The tests swap these to change one
 * influence at a time, so the results don't depend on the desktop they run on. Key names come from
 * the host's strings first, then from the layout or built-in names.
 */
#include "KeyText.h"
#include "KeyCode.h"
#include "LayoutFixture.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace qova;

namespace {

// Starts each test with the US layout and an empty list of system shortcuts; a test replaces only
// what it is about.
class KeyTextTest : public ::testing::Test
{
protected:
    // The provider keeps a shared reference to the layout. Calling this again in the middle of a
    // test acts like the user switching layouts, with the same KeyText object.
    void useLayout(std::shared_ptr<const KeyboardLayout> layout)
    {
        text.setLayoutProvider([layout] { return layout; });
    }
    void SetUp() override
    {
        useLayout(layoutNamed(QStringLiteral("us")));
        text.setSystemHotkeyReader([] { return QList<SystemAccelerator>(); });
    }

    KeyText text;
};

} // namespace

// Each value is read three ways: key alone, modifiers alone, and both joined. The modifiers come
// out in the order Shift, Ctrl, Alt, Super, however the flags were combined. Value 0 is special:
// its key reads "A", but as a whole keystroke it is empty.
TEST_F(KeyTextTest, BuiltInTexts)
{
    struct Case
    {
        int value;
        const char *key;
        const char *modifiers;
        const char *keystroke;
    };
    // The desktop's names, as its keyboard settings show shortcuts.
    const Case cases[] = {
        {0, "A", "", ""}, {VirtualKey::Return, "Return", "", "Return"},
        {KeyFlag::kCommand | VirtualKey::Return, "Return", "Super+", "Super+Return"},
        {KeyFlag::kControl | KeyFlag::kOption | VirtualKey::T, "T", "Ctrl+Alt+", "Ctrl+Alt+T"},
        {KeyFlag::kShift | VirtualKey::A, "A", "Shift+", "Shift+A"},
        {KeyFlag::kCapsLock | VirtualKey::A, "A", "Caps Lock+", "Caps Lock+A"},
        {KeyFlag::kCommand | KeyFlag::kOption | KeyFlag::kControl | KeyFlag::kShift | VirtualKey::Q, "Q",
            "Shift+Ctrl+Alt+Super+", "Shift+Ctrl+Alt+Super+Q"},
        {KeyFlag::kNumericPad | KeyFlag::kControl | VirtualKey::Keypad1, "1", "Ctrl+(Num)", "Ctrl+(Num) 1"},
        // An arrow carries both flags: no "(Num)".
        {KeyFlag::kNumericPad | KeyFlag::kFunction | VirtualKey::LeftArrow, "Left Arrow", "", "Left Arrow"},
        {KeyFlag::kFunction | VirtualKey::F1, "F1", "", "F1"},
        {KeyFlag::kOption | VirtualKey::Space, "Space", "Alt+", "Alt+Space"},
        {VirtualKey::Escape, "Escape", "", "Escape"}, {VirtualKey::Digit2 | KeyFlag::kShift, "@", "Shift+", "Shift+@"},
        {VirtualKey::Digit2 | KeyFlag::kCommand, "2", "Super+", "Super+2"}, {52, "", "", ""}, // no such key
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(text.keyStringWithKeycode(c.value), QString::fromUtf8(c.key));
        EXPECT_EQ(text.modifierStringWithKeycode(c.value), QString::fromUtf8(c.modifiers));
        // In these cases a modifier text ending in "+" is followed directly by the key, while
        // "Ctrl+(Num)" gets a space: "Ctrl+(Num) 1". Shift picks the shifted character, so Shift
        // with the 2 key reads "Shift+@", but Super leaves it at "Super+2".
        EXPECT_EQ(text.keystrokeStringWithKeycode(c.value), QString::fromUtf8(c.keystroke));
    }
}

// The host's table is asked under "Keycode" plus the decimal key number, so Return, key 36, is
// found as "Keycode36".
TEST_F(KeyTextTest, HostStringTableComesFirst)
{
    const QHash<QString, QString> table {
        {QStringLiteral("Keycode36"), QStringLiteral("Entr\u00E9e")},
        {QStringLiteral("Keycode0"), QStringLiteral("Touche A")},
        {QStringLiteral("NameCommandMod"), QStringLiteral("Cmd-")},
        // Like the platform's lookup, a missing entry may come back as its own key.
        {QStringLiteral("NameShiftMod"), QStringLiteral("NameShiftMod")},
    };
    // The lookup is handed the built-in text as its default, so a key that is not in the table
    // falls back to that text.
    text.setStringLookup(
        [table](const QString &key, const QString &defaultValue) { return table.value(key, defaultValue); });
    // "Cmd-" does not end in "+", so a space separates it from the key name.
    EXPECT_EQ(
        text.keystrokeStringWithKeycode(KeyFlag::kCommand | VirtualKey::Return), QStringLiteral("Cmd- Entr\u00E9e"));
    EXPECT_EQ(text.keyStringWithKeycode(0), QStringLiteral("Touche A"));
    // The entry for shift only repeats its own key and therefore counts as missing: the built-in
    // "Shift+" stays, next to the host's "Cmd-".
    EXPECT_EQ(text.modifierStringWithKeycode(KeyFlag::kShift | KeyFlag::kCommand), QStringLiteral("Shift+Cmd-"));
    EXPECT_EQ(text.keyStringWithKeycode(VirtualKey::Escape), QStringLiteral("Escape"));
    // The name uses the low 8 bits of the value.
    EXPECT_EQ(text.keyStringWithKeycode(0x100 | VirtualKey::Return), QStringLiteral("Entr\u00E9e"));
}

// Value 0 is ambiguous: it is the A key without modifiers, but also what an unset shortcut holds.
// The engine host reads it as no key and the editor host as A. Once a modifier flag is set the
// value is no longer 0, so Command with key 0 is "A" for the engine too.
TEST_F(KeyTextTest, EngineNamesNoKeyWithTheEmptyText)
{
    text.setHost(KeyText::Host::Engine);
    EXPECT_EQ(text.keyStringWithKeycode(0), QString());
    EXPECT_EQ(text.keyStringWithKeycode(KeyFlag::kCommand), QStringLiteral("A"));
    EXPECT_EQ(text.keystrokeStringWithKeycode(0), QString());
    text.setHost(KeyText::Host::Editor);
    EXPECT_EQ(text.keyStringWithKeycode(0), QStringLiteral("A"));
}

// Key codes stand for positions, not letters: the position called Z types y on a German keyboard.
// Names are shown in upper case, also for accented letters, so the French 2 key, which types é,
// reads as É.
TEST_F(KeyTextTest, CharactersFollowTheLayout)
{
    useLayout(layoutNamed(QStringLiteral("de")));
    EXPECT_EQ(text.asciiForKeycode(VirtualKey::Z), U'y');
    EXPECT_EQ(text.keyStringWithKeycode(VirtualKey::Z | KeyFlag::kCommand), QStringLiteral("Y"));
    // A dead key is still named by its accent, although pressing it alone types nothing yet.
    EXPECT_EQ(text.keyStringWithKeycode(VirtualKey::Grave), QStringLiteral("^"));
    EXPECT_EQ(text.keyStringWithKeycode(VirtualKey::Minus | KeyFlag::kShift), QStringLiteral("?"));
    useLayout(layoutNamed(QStringLiteral("fr")));
    EXPECT_EQ(text.keystrokeStringWithKeycode(VirtualKey::Digit2 | KeyFlag::kControl), QStringLiteral("Ctrl+\u00C9"));
}

// With the empty layout asciiForKeycode gives 0, but the names must not vanish with it: letters,
// keypad digits and function keys fall back to built-in names.
TEST_F(KeyTextTest, WithoutCharactersKnownKeysStillHaveNames)
{
    useLayout(KeyboardLayout::empty());
    EXPECT_EQ(text.asciiForKeycode(VirtualKey::A), 0u);
    EXPECT_EQ(text.keyStringWithKeycode(VirtualKey::A), QStringLiteral("A"));
    EXPECT_EQ(text.keyStringWithKeycode(VirtualKey::Keypad5 | KeyFlag::kNumericPad), QStringLiteral("5"));
    EXPECT_EQ(text.keyStringWithKeycode(VirtualKey::F12), QStringLiteral("F12"));
    // A provider that gives nothing reads as the empty layout.
    text.setLayoutProvider([] { return std::shared_ptr<const KeyboardLayout>(); });
    EXPECT_EQ(text.asciiForKeycode(VirtualKey::A), 0u);
}

// The shortcuts are read through a counting function, which shows when the list is fetched again.
// One action may have several combinations, and each of them has to match by itself.
TEST_F(KeyTextTest, SystemHotkeysAreReadOnceAndMatchedByCombination)
{
    int reads = 0;
    text.setSystemHotkeyReader([&reads] {
        ++reads;
        return SystemHotkeys::parseGsettingsListing("org.gnome.desktop.wm.keybindings switch-applications "
                                                    "['<Super>Tab', '<Alt>Tab']\n"
                                                    "org.gnome.desktop.wm.keybindings minimize ['<Super>z']\n");
    });
    struct Case
    {
        int value;
        bool system;
    };
    // Shift and Control do count: adding Shift to Alt+Tab makes a different combination, and Tab
    // alone is none.
    const Case cases[] = {
        {KeyFlag::kOption | VirtualKey::Tab, true},
        {KeyFlag::kCommand | VirtualKey::Tab, true},
        // Caps lock, numeric pad and function do not matter.
        {KeyFlag::kOption | KeyFlag::kCapsLock | VirtualKey::Tab, true},
        {KeyFlag::kOption | KeyFlag::kNumericPad | KeyFlag::kFunction | VirtualKey::Tab, true},
        {KeyFlag::kOption | KeyFlag::kShift | VirtualKey::Tab, false},
        {VirtualKey::Tab, false},
        {KeyFlag::kControl | VirtualKey::Tab, false},
        {KeyFlag::kCommand | VirtualKey::Z, true},
        {KeyFlag::kCommand | VirtualKey::Y, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text.isSystemHotkeycode(c.value), c.system) << c.value;
    // All the lookups above share one read, since fetching the desktop's settings each time would
    // be slow.
    EXPECT_EQ(reads, 1);

    // The key that types z moves with the layout.
    useLayout(layoutNamed(QStringLiteral("de")));
    // The listing names the character z, not a key position. On the German layout z sits at
    // position Y, so the match moves there and leaves position Z.
    EXPECT_TRUE(text.isSystemHotkeycode(KeyFlag::kCommand | VirtualKey::Y));
    EXPECT_FALSE(text.isSystemHotkeycode(KeyFlag::kCommand | VirtualKey::Z));

    text.reloadSystemHotkeys();
    EXPECT_TRUE(text.isSystemHotkeycode(KeyFlag::kOption | VirtualKey::Tab));
    // Two reads in total: one at the start and one for the reload. The layout switch in between
    // added none.
    EXPECT_EQ(reads, 2);
}

// An empty list and no reader at all give the same answer: nothing is taken by the system.
TEST_F(KeyTextTest, NoSystemListMeansNoSystemHotkey)
{
    EXPECT_FALSE(text.isSystemHotkeycode(KeyFlag::kOption | VirtualKey::Tab));
    text.setSystemHotkeyReader({});
    EXPECT_FALSE(text.isSystemHotkeycode(KeyFlag::kOption | VirtualKey::Tab));
}
