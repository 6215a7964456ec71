/*
 * Checks the table that translates between virtual key codes, Linux evdev codes and X11 key codes,
 * and between modifier flags and the X11 and Qt modifier masks. A written-out list of key pairs is
 * run through the lookups in both directions, while the table's own entries are checked for
 * duplicates and range. The remaining tests cover what a plain pair list can't show: extra PC keys
 * that share a virtual key, codes without a counterpart, and flags that get lost on a round trip.
 */
#include "KeyCodeTable.h"
#include "KeyCode.h"

#include <QSet>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

using namespace qova;

namespace {

// One expected pair. The X11 key code is not listed because it follows from the evdev code.
struct KeyCase
{
    int virtualKey;
    int evdev;
};

// Every key code the stored files use, by position.
// clang-format off
const KeyCase kKeys[] = {
    {0, KEY_A}, {1, KEY_S}, {2, KEY_D}, {3, KEY_F}, {4, KEY_H},
    {5, KEY_G}, {6, KEY_Z}, {7, KEY_X}, {8, KEY_C}, {9, KEY_V},
    {10, KEY_102ND}, {11, KEY_B}, {12, KEY_Q}, {13, KEY_W}, {14, KEY_E},
    {15, KEY_R}, {16, KEY_Y}, {17, KEY_T}, {18, KEY_1}, {19, KEY_2},
    {20, KEY_3}, {21, KEY_4}, {22, KEY_6}, {23, KEY_5}, {24, KEY_EQUAL},
    {25, KEY_9}, {26, KEY_7}, {27, KEY_MINUS}, {28, KEY_8}, {29, KEY_0},
    {30, KEY_RIGHTBRACE}, {31, KEY_O}, {32, KEY_U}, {33, KEY_LEFTBRACE}, {34, KEY_I},
    {35, KEY_P}, {36, KEY_ENTER}, {37, KEY_L}, {38, KEY_J}, {39, KEY_APOSTROPHE},
    {40, KEY_K}, {41, KEY_SEMICOLON}, {42, KEY_BACKSLASH}, {43, KEY_COMMA}, {44, KEY_SLASH},
    {45, KEY_N}, {46, KEY_M}, {47, KEY_DOT}, {48, KEY_TAB}, {49, KEY_SPACE},
    {50, KEY_GRAVE}, {51, KEY_BACKSPACE}, {53, KEY_ESC}, {54, KEY_RIGHTMETA}, {55, KEY_LEFTMETA},
    {56, KEY_LEFTSHIFT}, {57, KEY_CAPSLOCK}, {58, KEY_LEFTALT}, {59, KEY_LEFTCTRL}, {60, KEY_RIGHTSHIFT},
    {61, KEY_RIGHTALT}, {62, KEY_RIGHTCTRL}, {122, KEY_F1}, {120, KEY_F2}, {99, KEY_F3},
    {118, KEY_F4}, {96, KEY_F5}, {97, KEY_F6}, {98, KEY_F7}, {100, KEY_F8},
    {101, KEY_F9}, {109, KEY_F10}, {103, KEY_F11}, {111, KEY_F12}, {105, KEY_F13},
    {107, KEY_F14}, {113, KEY_F15}, {123, KEY_LEFT}, {124, KEY_RIGHT}, {125, KEY_DOWN},
    {126, KEY_UP}, {114, KEY_INSERT}, {115, KEY_HOME}, {116, KEY_PAGEUP}, {117, KEY_DELETE},
    {119, KEY_END}, {121, KEY_PAGEDOWN}, {65, KEY_KPDOT}, {67, KEY_KPASTERISK}, {69, KEY_KPPLUS},
    {71, KEY_NUMLOCK}, {75, KEY_KPSLASH}, {76, KEY_KPENTER}, {78, KEY_KPMINUS}, {81, KEY_KPEQUAL},
    {82, KEY_KP0}, {83, KEY_KP1}, {84, KEY_KP2}, {85, KEY_KP3}, {86, KEY_KP4},
    {87, KEY_KP5}, {88, KEY_KP6}, {89, KEY_KP7}, {91, KEY_KP8}, {92, KEY_KP9},
};
// clang-format on

} // namespace

// The pairs are written out apart from the table under test, so a wrong entry there shows up as a
// mismatch here.
TEST(KeyCodeTable, EveryStoredKeyCodeMapsToItsKeyAndBack)
{
    for (const KeyCase &key : kKeys) {
        SCOPED_TRACE(key.virtualKey);
        EXPECT_EQ(KeyCodeTable::evdevForVirtualKey(key.virtualKey), key.evdev);
        // X11 key codes are evdev codes shifted by 8, since X11 reserves the values below 8. KEY_A
        // is 30, so virtual key 0 has X11 key code 38.
        EXPECT_EQ(KeyCodeTable::x11KeycodeForVirtualKey(key.virtualKey), key.evdev + 8);
        EXPECT_EQ(KeyCodeTable::virtualKeyForEvdev(key.evdev), key.virtualKey);
        EXPECT_EQ(KeyCodeTable::virtualKeyForX11Keycode(key.evdev + 8), key.virtualKey);
        // The modifier flags of a full key code value do not disturb the key.
        EXPECT_EQ(KeyCodeTable::evdevForVirtualKey(key.virtualKey | KeyFlag::kCommand | KeyFlag::kShift), key.evdev);
    }
}

TEST(KeyCodeTable, IsOneToOneWithinTheClassicRange)
{
    // Collects the codes seen so far; a repeated code on either side would make the lookup in one
    // direction depend on the order of the entries.
    QSet<int> virtualKeys, evdevCodes;
    for (const KeyCodeEntry &entry : KeyCodeTable::entries()) {
        EXPECT_TRUE(entry.virtualKey >= 0 && entry.virtualKey < 128) << entry.virtualKey;
        EXPECT_FALSE(virtualKeys.contains(entry.virtualKey)) << "twice: virtual key " << entry.virtualKey;
        EXPECT_FALSE(evdevCodes.contains(entry.evdev)) << "twice: evdev " << entry.evdev;
        // X11 key codes have eight bits, so 247 is the highest evdev code that still fits after
        // the shift by 8.
        EXPECT_LT(entry.evdev + 8, 256) << "no X11 key code for evdev " << entry.evdev;
        // A null name and an empty one both compare equal to an empty QByteArray, so either fails
        // here.
        EXPECT_NE(QByteArray(entry.name), QByteArray()) << entry.virtualKey;
        virtualKeys.insert(entry.virtualKey);
        evdevCodes.insert(entry.evdev);
    }
}

// Print Screen, Scroll Lock and Pause read as F13 to F15, in addition to the real F13 to F15 keys.
// This holds only in the direction from evdev: evdevForVirtualKey still gives the real function
// key.
TEST(KeyCodeTable, PcKeysAtClassicPositionsReadAsThoseKeys)
{
    EXPECT_EQ(KeyCodeTable::virtualKeyForEvdev(KEY_SYSRQ), VirtualKey::F13);
    EXPECT_EQ(KeyCodeTable::virtualKeyForEvdev(KEY_SCROLLLOCK), VirtualKey::F14);
    EXPECT_EQ(KeyCodeTable::virtualKeyForEvdev(KEY_PAUSE), VirtualKey::F15);
    // The list has the key's own code first and the extra PC key after it: 183 + 8 = 191, then 99
    // + 8 = 107. A key without such a double gives a list of one.
    EXPECT_EQ(KeyCodeTable::x11KeycodesForVirtualKey(VirtualKey::F13), (QList<int> {KEY_F13 + 8, KEY_SYSRQ + 8}));
    EXPECT_EQ(KeyCodeTable::x11KeycodesForVirtualKey(VirtualKey::Return), QList<int> {KEY_ENTER + 8});
}

// The answer for an unknown key is -1 and not 0, because 0 is a valid virtual key, the A key.
TEST(KeyCodeTable, UnknownKeysHaveNoCounterpart)
{
    // 52 is a gap inside the range. 128 cut to seven bits would be 0 and so wrongly give the A
    // key, which is why the lookup must not wrap.
    for (int vk : {52, 127, 128, -1, 0xFFFF})
        EXPECT_EQ(KeyCodeTable::evdevForVirtualKey(vk), -1) << vk;
    EXPECT_TRUE(KeyCodeTable::x11KeycodesForVirtualKey(52).isEmpty());
    for (int evdev : {0, KEY_FN, 5000, -5})
        EXPECT_EQ(KeyCodeTable::virtualKeyForEvdev(evdev), -1) << evdev;
    // Key code 3 lies below the offset of 8 and would give evdev -5.
    EXPECT_EQ(KeyCodeTable::virtualKeyForX11Keycode(3), -1);
}

// Arrow keys carry both flags, while the keypad digit and the function key carry one each. KeyText
// relies on this difference to leave "(Num)" out for arrows.
TEST(KeyCodeTable, EventFlagsOfKeypadFunctionAndArrowKeys)
{
    EXPECT_EQ(KeyCodeTable::eventFlagsForVirtualKey(VirtualKey::A), 0);
    EXPECT_EQ(KeyCodeTable::eventFlagsForVirtualKey(VirtualKey::Keypad1), KeyFlag::kNumericPad);
    EXPECT_EQ(KeyCodeTable::eventFlagsForVirtualKey(VirtualKey::F1), KeyFlag::kFunction);
    EXPECT_EQ(KeyCodeTable::eventFlagsForVirtualKey(VirtualKey::ForwardDelete), KeyFlag::kFunction);
    EXPECT_EQ(KeyCodeTable::eventFlagsForVirtualKey(VirtualKey::UpArrow), KeyFlag::kNumericPad | KeyFlag::kFunction);
}

// Tests each flag alone and then three together: Command 0x40, Option 0x08 and Shift 0x01 add up
// to 0x49.
TEST(KeyCodeTable, ModifierFlagsAgainstX11AndQt)
{
    struct Case
    {
        int flags;
        unsigned x11;
        Qt::KeyboardModifiers qt;
    };
    const Case cases[] = {
        {KeyFlag::kShift, 0x01, Qt::ShiftModifier},
        {KeyFlag::kCapsLock, 0x02, Qt::NoModifier},
        {KeyFlag::kControl, 0x04, Qt::ControlModifier},
        {KeyFlag::kOption, 0x08, Qt::AltModifier},
        {KeyFlag::kCommand, 0x40, Qt::MetaModifier},
        {KeyFlag::kNumericPad, 0, Qt::KeypadModifier},
        {KeyFlag::kFunction, 0, Qt::NoModifier},
        {KeyFlag::kCommand | KeyFlag::kShift | KeyFlag::kOption, 0x49,
            Qt::MetaModifier | Qt::ShiftModifier | Qt::AltModifier},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(KeyCodeTable::x11ModifiersForFlags(c.flags), c.x11);
        // The keypad and function flags have no X11 modifier bit, so they can't come back and are
        // taken out of the expected value.
        EXPECT_EQ(KeyCodeTable::flagsForX11Modifiers(c.x11), c.flags & ~(KeyFlag::kNumericPad | KeyFlag::kFunction));
        EXPECT_EQ(KeyCodeTable::qtModifiersForFlags(c.flags), c.qt);
        // Qt has no modifier for caps lock or function, so those two are lost on this way back,
        // whereas the keypad flag survives.
        EXPECT_EQ(KeyCodeTable::flagsForQtModifiers(c.qt), c.flags & ~(KeyFlag::kCapsLock | KeyFlag::kFunction));
    }
    // Num Lock (Mod2) and the third level (Mod5) are no flags of ours.
    EXPECT_EQ(KeyCodeTable::flagsForX11Modifiers(0x10 | 0x80), 0);
}
