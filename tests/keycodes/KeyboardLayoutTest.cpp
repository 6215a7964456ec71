/*
 * Checks how a keyboard layout is turned into tables, forwards from key and shift level to
 * character and backwards from character to the keystrokes that type it. Expected values for US,
 * German and French layouts cover moved letters, dead keys and AltGr, and one test holds the two
 * directions against each other. The others cover how layouts are made: from names, from keymap
 * text, from bad input that must be refused with a message, and the empty layout that stands in
 * when there is none.
 */
#include "KeyboardLayout.h"
#include "KeyCode.h"
#include "LayoutFixture.h"

#include <gtest/gtest.h>

using namespace qova;

namespace {

// What one key gives with and without shift. A character of 0 means the key types nothing at that
// level; a dead key carries its accent as the character and has the dead flag set.
struct KeyCase
{
    const char *layout;
    int virtualKey;
    char32_t plain;
    bool plainDead;
    char32_t shifted;
    bool shiftedDead;
};

// What the keys at these positions type, on layouts that move letters and have dead keys.
const KeyCase kKeyCases[] = {
    {"us", VirtualKey::A, U'a', false, U'A', false},
    {"us", VirtualKey::Digit1, U'1', false, U'!', false},
    {"us", VirtualKey::Grave, U'`', false, U'~', false},
    {"us", VirtualKey::Equal, U'=', false, U'+', false},
    {"us", VirtualKey::Quote, U'\'', false, U'"', false},
    {"us", VirtualKey::Return, U'\r', false, U'\r', false},
    {"us", VirtualKey::Tab, U'\t', false, 0, false},
    {"us", VirtualKey::Space, U' ', false, U' ', false},
    {"us", VirtualKey::Keypad7, U'7', false, 0, false},
    {"us", VirtualKey::LeftArrow, 0, false, 0, false},
    {"de", VirtualKey::Z, U'y', false, U'Y', false},
    {"de", VirtualKey::Y, U'z', false, U'Z', false},
    {"de", VirtualKey::Grave, U'^', true, U'\u00B0', false},
    {"de", VirtualKey::Equal, U'\u00B4', true, U'`', true},
    {"de", VirtualKey::Minus, U'\u00DF', false, U'?', false},
    {"de", VirtualKey::LeftBracket, U'\u00FC', false, U'\u00DC', false},
    {"de", VirtualKey::IsoSection, U'<', false, U'>', false},
    {"de", VirtualKey::Digit2, U'2', false, U'"', false},
    {"fr", VirtualKey::A, U'q', false, U'Q', false},
    {"fr", VirtualKey::Q, U'a', false, U'A', false},
    {"fr", VirtualKey::Z, U'w', false, U'W', false},
    {"fr", VirtualKey::Digit1, U'&', false, U'1', false},
    {"fr", VirtualKey::Digit2, U'\u00E9', false, U'2', false},
    {"fr", VirtualKey::LeftBracket, U'^', true, U'\u00A8', true},
    {"fr", VirtualKey::M, U',', false, U'?', false},
};

} // namespace

// Reads each key twice over, by level through keyCharacter and by flags through
// characterForKeycode, and both must agree. characterForKeycode returns no dead flag, so the
// German key left of 1 gives a plain ^ there.
TEST(KeyboardLayout, CharactersWithAndWithoutShift)
{
    for (const KeyCase &c : kKeyCases) {
        SCOPED_TRACE(std::string(c.layout) + " key " + std::to_string(c.virtualKey));
        const auto layout = layoutNamed(QString::fromLatin1(c.layout));
        // Stops the test here, as a layout that failed to load would be dereferenced on the next
        // lines.
        ASSERT_TRUE(layout);
        const KeyCharacter plain = layout->keyCharacter(c.virtualKey, KeyboardLayout::Plain);
        const KeyCharacter shifted = layout->keyCharacter(c.virtualKey, KeyboardLayout::Shifted);
        EXPECT_EQ(plain.character, c.plain);
        EXPECT_EQ(plain.dead, c.plainDead);
        EXPECT_EQ(shifted.character, c.shifted);
        EXPECT_EQ(shifted.dead, c.shiftedDead);
        // The key code value's own rule: shift or caps lock reads the shifted character.
        EXPECT_EQ(layout->characterForKeycode(c.virtualKey), c.plain);
        EXPECT_EQ(layout->characterForKeycode(c.virtualKey | KeyFlag::kCommand), c.plain);
        EXPECT_EQ(layout->characterForKeycode(c.virtualKey | KeyFlag::kShift), c.shifted);
        // Caps lock counts as shift for every key, not just for letters: on the US layout the 1
        // key with caps lock reads "!", unlike on a real keyboard.
        EXPECT_EQ(layout->characterForKeycode(c.virtualKey | KeyFlag::kCapsLock), c.shifted);
    }
}

// The two lookups treat large values differently. characterForKeycode keeps the low seven bits, so
// 0x80 | 1 = 0x81 becomes 1, the S key. keyCharacter takes a bare key number and does not wrap:
// 128 and -1 are outside the table and give no character.
TEST(KeyboardLayout, CharacterTablesUseTheLowSevenBits)
{
    const auto us = layoutNamed(QStringLiteral("us"));
    EXPECT_EQ(us->characterForKeycode(0x80 | VirtualKey::S), U's');
    EXPECT_EQ(us->keyCharacter(128, KeyboardLayout::Plain).character, 0u);
    EXPECT_EQ(us->keyCharacter(-1, KeyboardLayout::Plain).character, 0u);
}

// The way back from a character to what must be pressed: a single keystroke, or a dead key
// followed by a second one. A character the layout can't produce has no entry, like é on the US
// layout.
TEST(KeyboardLayout, TypingMap)
{
    using KS = Keystroke;
    // A Keystroke is written as key, shift, AltGr, so {Q, false, true} is AltGr+Q, which types @
    // on the German layout. An empty second keystroke means that one press is enough.
    struct Case
    {
        const char *layout;
        char32_t character;
        std::optional<CharacterKeystrokes> expected;
    };
    // The shift of a dead key belongs to the first stroke and the shift of the letter to the
    // second. On the German layout è is Shift+Equal, then E, while Ê is Grave, then Shift+E.
    const Case cases[] = {
        {"us", U'a', CharacterKeystrokes {KS {VirtualKey::A}, {}}},
        {"us", U'A', CharacterKeystrokes {KS {VirtualKey::A, true}, {}}},
        {"us", U'!', CharacterKeystrokes {KS {VirtualKey::Digit1, true}, {}}},
        {"us", U'\r', CharacterKeystrokes {KS {VirtualKey::Return}, {}}},
        {"us", U'\t', CharacterKeystrokes {KS {VirtualKey::Tab}, {}}},
        {"us", U'\u00E9', std::nullopt},
        // Digits come from the main row: the keypad types them only with Num Lock on.
        {"us", U'7', CharacterKeystrokes {KS {VirtualKey::Digit7}, {}}},
        {"fr", U'1', CharacterKeystrokes {KS {VirtualKey::Digit1, true}, {}}},
        {"fr", U'.', CharacterKeystrokes {KS {VirtualKey::Comma, true}, {}}},
        // A keypad key that types the same whatever Num Lock says may win.
        {"de", U'*', CharacterKeystrokes {KS {VirtualKey::KeypadMultiply}, {}}},
        {"de", U'z', CharacterKeystrokes {KS {VirtualKey::Y}, {}}},
        {"de", U'@', CharacterKeystrokes {KS {VirtualKey::Q, false, true}, {}}},
        {"de", U'\u00E9', CharacterKeystrokes {KS {VirtualKey::Equal}, KS {VirtualKey::E}}},
        {"de", U'\u00E8', CharacterKeystrokes {KS {VirtualKey::Equal, true}, KS {VirtualKey::E}}},
        {"de", U'\u00CA', CharacterKeystrokes {KS {VirtualKey::Grave}, KS {VirtualKey::E, true}}},
        // Only a dead key gives the circumflex on its own: dead key, then space.
        {"de", U'^', CharacterKeystrokes {KS {VirtualKey::Grave}, KS {VirtualKey::Space}}},
        {"fr", U'\u00EA', CharacterKeystrokes {KS {VirtualKey::LeftBracket}, KS {VirtualKey::E}}},
        {"fr", U'\u00EB', CharacterKeystrokes {KS {VirtualKey::LeftBracket, true}, KS {VirtualKey::E}}},
        // Typed directly, though a dead key could make it too.
        {"fr", U'\u00E9', CharacterKeystrokes {KS {VirtualKey::Digit2}, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " U+" + std::to_string(unsigned(c.character)));
        const auto layout = layoutNamed(QString::fromLatin1(c.layout));
        ASSERT_TRUE(layout);
        const auto strokes = layout->keystrokesForCharacter(c.character);
        // Both must be present or both absent; a mismatch ends the test before either is
        // dereferenced.
        ASSERT_EQ(strokes.has_value(), c.expected.has_value());
        if (!strokes)
            continue;
        EXPECT_EQ(strokes->first.virtualKey, c.expected->first.virtualKey);
        EXPECT_EQ(strokes->first.shift, c.expected->first.shift);
        EXPECT_EQ(strokes->first.altGr, c.expected->first.altGr);
        EXPECT_EQ(strokes->second.has_value(), c.expected->second.has_value());
        // The check above only reports a mismatch and goes on, so both sides have to be tested
        // before they are read.
        if (strokes->second && c.expected->second) {
            EXPECT_EQ(*strokes->second, *c.expected->second);
        }
    }
}

// Walks through every key and level of the forward table and asks the reverse map for the
// character found there.
TEST(KeyboardLayout, EveryTypingEntryTypesItsCharacter)
{
    // The reverse map must agree with the forward table, or typing would post the wrong key.
    for (const char *name : {"us", "de", "fr"}) {
        const auto layout = layoutNamed(QString::fromLatin1(name));
        for (int vk = 0; vk < KeyboardLayout::kVirtualKeyCount; ++vk) {
            for (int level = 0; level < KeyboardLayout::kLevelCount; ++level) {
                const KeyCharacter key = layout->keyCharacter(vk, KeyboardLayout::Level(level));
                // A dead key does not type its accent by itself, and 0 is no character, so neither
                // has to be in the reverse map as it stands.
                if (key.dead || key.character == 0)
                    continue;
                const auto strokes = layout->keystrokesForCharacter(key.character);
                ASSERT_TRUE(strokes) << name << " key " << vk << " level " << level;
                // A dead key sequence makes its character by composing, which the forward table
                // can't confirm.
                if (strokes->second)
                    continue;
                // The level number is built from two bits, shift as 1 and AltGr as 2, so both
                // together give level 3. This has to match the order of KeyboardLayout::Level.
                const int strokeLevel = (strokes->first.shift ? 1 : 0) | (strokes->first.altGr ? 2 : 0);
                // Compares characters, not keys, because several keys may type the same one: for
                // the 7 found on the US keypad the map answers with the digit in the main row.
                EXPECT_EQ(layout->keyCharacter(strokes->first.virtualKey, KeyboardLayout::Level(strokeLevel)).character,
                    key.character)
                    << name << " U+" << unsigned(key.character);
            }
        }
    }
}

// The level three key is the one that acts as AltGr. The US layout has none and gives -1, while
// the German one uses the right Option key.
TEST(KeyboardLayout, LevelThreeKeyAndKeysyms)
{
    EXPECT_EQ(layoutNamed(QStringLiteral("us"))->levelThreeVirtualKey(), -1);
    EXPECT_EQ(layoutNamed(QStringLiteral("de"))->levelThreeVirtualKey(), VirtualKey::RightOption);
    const auto de = layoutNamed(QStringLiteral("de"));
    // For Latin letters the keysym equals the character code, so 'z' can be passed as it is; the
    // result is the position that types it, which is Y on the German layout.
    EXPECT_EQ(de->virtualKeyForKeysym('z'), VirtualKey::Y);
    EXPECT_EQ(de->virtualKeyForKeysym(0xff0d /* Return */), VirtualKey::Return);
    EXPECT_EQ(de->virtualKeyForKeysym(0x1234567), -1);
    EXPECT_EQ(de->name(), QStringLiteral("German"));
}

// A layout may come as names or as full keymap text, and both ways must lead to the same tables.
// The comparison with the French layout shows that sameTables can also say no.
TEST(KeyboardLayout, FromKeymapTextMatchesFromNames)
{
    const QByteArray text = R"km(xkb_keymap {
        xkb_keycodes { include "evdev+aliases(qwertz)" };
        xkb_types { include "complete" };
        xkb_compat { include "complete" };
        xkb_symbols { include "pc+de+inet(evdev)" };
    };)km";
    QString error;
    const auto fromText = KeyboardLayout::fromKeymapString(text, &error);
    ASSERT_TRUE(fromText) << qPrintable(error);
    EXPECT_TRUE(fromText->sameTables(*layoutNamed(QStringLiteral("de"))));
    EXPECT_FALSE(fromText->sameTables(*layoutNamed(QStringLiteral("fr"))));
}

// A refused keymap gives a null layout and fills in the error text. The text is cleared between
// the cases, so that a message left from the one before can't satisfy the next check.
TEST(KeyboardLayout, BadKeymapsAreRefusedWithAReason)
{
    QString error;
    EXPECT_FALSE(KeyboardLayout::fromNames({{}, {}, QStringLiteral("no-such-layout"), {}, {}}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no-such-layout"))) << qPrintable(error);
    error.clear();
    EXPECT_FALSE(KeyboardLayout::fromKeymapString("xkb_keymap { this is not a keymap", &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    // The length is passed because the data has a NUL in the middle. Without it the QByteArray
    // would end at the NUL, after 12 bytes, and the case would only test a cut-off keymap.
    EXPECT_FALSE(KeyboardLayout::fromKeymapString(QByteArray("xkb_keymap {\0 };", 15), &error));
    EXPECT_FALSE(error.isEmpty());
}

// The empty layout is a real object, so callers can use it without a null check: characters read
// as 0, no character has keystrokes, and there is no level three key.
TEST(KeyboardLayout, EmptyLayoutHasNoCharacters)
{
    const auto empty = KeyboardLayout::empty();
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_EQ(empty->characterForKeycode(VirtualKey::A | KeyFlag::kShift), 0u);
    EXPECT_FALSE(empty->keystrokesForCharacter(U'a'));
    EXPECT_EQ(empty->levelThreeVirtualKey(), -1);
}
