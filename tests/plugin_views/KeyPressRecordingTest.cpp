/*
 * Feeds made-up native key presses to KeyRecorder and to a live KeyField, and checks the stored
 * key values, their labels and the signals. A recorded value is a virtual key code plus flags,
 * made from a press() event by recordEveryKey() and turned back into text by labelForKeycode().
 * The layout comes from KeyText::shared(), one object for the whole process, so the two label
 * tests hold a LayoutScope for as long as they record and read labels. The last test works with
 * real focus in a shown dialog and sends its events straight to the field.
 */
#include "KeyCode.h"
#include "KeyField.h"
#include "KeyRecorder.h"
#include "KeyText.h"
#include "KeyboardLayout.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

using namespace qova;
using Outcome = KeyRecorder::Outcome;

namespace {

// Bit positions of the X11 modifier mask, as an event carries it in its native modifiers. Mod1
// stands for Alt in the cases below and Mod2 for Num Lock.
constexpr unsigned kShift = 1u << 0;
constexpr unsigned kControl = 1u << 2;
constexpr unsigned kMod1 = 1u << 3;
constexpr unsigned kMod2 = 1u << 4;

QKeyEvent press(int evdev, unsigned state, Qt::Key qtKey = Qt::Key_unknown)
{
    // XKB key codes are the evdev codes plus 8, so KEY_A, 30, is sent as scan code 38. The Qt
    // modifiers stay empty: a held modifier reaches the recorder in the native state alone.
    return QKeyEvent(QEvent::KeyPress, qtKey, Qt::NoModifier, quint32(evdev + 8), 0, state);
}

// The recording follows one layout, whatever the machine's keyboard is.
class LayoutScope
{
public:
    explicit LayoutScope(const QString &layout)
    {
        QString error;
        m_layout
            = KeyboardLayout::fromNames({QStringLiteral("evdev"), QStringLiteral("pc105"), layout, {}, {}}, &error);
        EXPECT_TRUE(m_layout) << qPrintable(error);
        // The provider captures its own shared pointer, not this object, so the layout stays alive
        // for as long as KeyText keeps the function.
        auto chosen = m_layout;
        KeyText::shared().setLayoutProvider([chosen] { return chosen; });
    }
    // Installs a US layout in place of the one under test. The provider that was set before the
    // scope is not brought back, so code that runs afterwards sees US, whatever it had earlier.
    ~LayoutScope()
    {
        auto us = KeyboardLayout::fromNames(
            {QStringLiteral("evdev"), QStringLiteral("pc105"), QStringLiteral("us"), {}, {}});
        KeyText::shared().setLayoutProvider([us] { return us; });
    }

private:
    std::shared_ptr<const KeyboardLayout> m_layout;
};

// One press and what it must give. A null label means that the expected text is the name KeyText
// has for the key, not a character written in the table.
struct Case
{
    const char *name;
    int evdev;
    unsigned state;
    Qt::Key qtKey;
    int value;
    const char *label;
};

} // namespace

TEST(KeyPressRecording, EveryKeyIsRecordedWithItsFlagsAndLabel)
{
    LayoutScope us(QStringLiteral("us"));
    // Read while the US layout is in force, for the direct comparisons after the loop.
    const QString tab = KeyText::shared().keyStringWithKeycode(VirtualKey::Tab);
    const QString space = KeyText::shared().keyStringWithKeycode(VirtualKey::Space);
    const QString f5 = KeyText::shared().keyStringWithKeycode(VirtualKey::F5);
    ASSERT_FALSE(tab.isEmpty());
    // Flags are added to the key code, which equals setting their bits as long as each is added
    // once. Ctrl+Shift+K is therefore K + kControl + kShift, with the label still "k".
    const Case cases[] = {
        // Plain A is the value 0: only its label tells it from "no key".
        {"plain A", KEY_A, 0, Qt::Key_A, 0, "a"},
        {"ctrl shift letter: the unshifted character", KEY_K, kControl | kShift, Qt::Key_K,
            VirtualKey::K + KeyFlag::kControl + KeyFlag::kShift, "k"},
        {"alt digit", KEY_2, kMod1, Qt::Key_2, VirtualKey::Digit2 + KeyFlag::kOption, "2"},
        {"shifted punctuation keeps the plain character", KEY_SLASH, kShift, Qt::Key_Question,
            VirtualKey::Slash + KeyFlag::kShift, "/"},
        {"keypad digit with num lock", KEY_KP1, kMod2, Qt::Key_1, VirtualKey::Keypad1 + KeyFlag::kNumericPad, nullptr},
        {"tab alone", KEY_TAB, 0, Qt::Key_Tab, VirtualKey::Tab, nullptr},
        {"escape alone", KEY_ESC, 0, Qt::Key_Escape, VirtualKey::Escape, nullptr},
        {"return alone", KEY_ENTER, 0, Qt::Key_Return, VirtualKey::Return, nullptr},
        {"space", KEY_SPACE, 0, Qt::Key_Space, VirtualKey::Space, nullptr},
        {"function key", KEY_F5, 0, Qt::Key_F5, VirtualKey::F5 + KeyFlag::kFunction, nullptr},
        {"arrow: pad and function", KEY_LEFT, kControl, Qt::Key_Left,
            VirtualKey::LeftArrow + KeyFlag::kControl + KeyFlag::kNumericPad + KeyFlag::kFunction, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QKeyEvent event = press(c.evdev, c.state, c.qtKey);
        const KeyRecorder::Result result = KeyRecorder::recordEveryKey(event);
        // The outcome needs its own check: plain A records the value 0, so the number alone would
        // not prove that something was recorded.
        EXPECT_EQ(result.outcome, Outcome::Recorded);
        EXPECT_EQ(result.keycode, c.value);
        const QString label = KeyRecorder::labelForKeycode(result.keycode);
        // The mask drops the flags and keeps the low 16 bits, so F5 + kFunction is looked up as
        // plain F5.
        const QString expected
            = c.label ? QString::fromUtf8(c.label) : KeyText::shared().keyStringWithKeycode(c.value & 0xFFFF);
        EXPECT_EQ(label, expected);
    }
    // Names, not characters, for the keys that type none or a blank or a control character.
    EXPECT_EQ(KeyRecorder::labelForKeycode(VirtualKey::Tab), tab);
    EXPECT_EQ(KeyRecorder::labelForKeycode(VirtualKey::Space), space);
    EXPECT_EQ(KeyRecorder::labelForKeycode(VirtualKey::F5 + KeyFlag::kFunction), f5);
    EXPECT_NE(KeyRecorder::labelForKeycode(VirtualKey::Return), QStringLiteral("\r"));

    // A modifier on its own, or a key without a virtual key code, records nothing.
    EXPECT_EQ(KeyRecorder::recordEveryKey(press(KEY_LEFTSHIFT, 0, Qt::Key_Shift)).outcome, Outcome::Ignored);
    // Control is held here, yet a modifier in the state does not make up for a key that has no
    // code.
    EXPECT_EQ(KeyRecorder::recordEveryKey(press(KEY_PROG1, kControl, Qt::Key_Launch0)).outcome, Outcome::Ignored);
}

TEST(KeyPressRecording, AGermanLayoutRecordsThePhysicalKeyWithItsOwnLabel)
{
    LayoutScope de(QStringLiteral("de"));
    // The key printed Z on a German keyboard stands where the US Y is.
    const KeyRecorder::Result z = KeyRecorder::recordEveryKey(press(KEY_Y, kControl, Qt::Key_Z));
    // The value follows the position, KEY_Y, although the event's Qt key says Z. Only the label,
    // made from the layout, says "z".
    EXPECT_EQ(z.keycode, VirtualKey::Y + KeyFlag::kControl);
    EXPECT_EQ(KeyRecorder::labelForKeycode(z.keycode), QStringLiteral("z"));
    // Characters up to 255 are labels too.
    EXPECT_EQ(KeyRecorder::labelForKeycode(VirtualKey::Semicolon), QStringLiteral("ö"));
}

TEST(KeyPressRecording, TheFieldTakesTabAndEscapeAndTellsWhenItRecords)
{
    // A dialog is the hard case: by default Tab would move the focus to the line edit, and Escape
    // would close the window.
    QDialog window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new KeyField(KeyField::Role::EveryKey, &window);
    auto *other = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(other);
    // Both spies are connected before the field gets the focus, or the first recordingChanged
    // would be missed.
    QSignalSpy recording(field, &KeyField::recordingChanged);
    QSignalSpy recorded(field, &KeyField::keyRecorded);
    window.show();
    window.activateWindow();
    field->setFocus();
    // The window system activates a window in its own time, so the focus is waited for, not
    // assumed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    ASSERT_GE(recording.size(), 1);
    EXPECT_TRUE(recording.last().at(0).toBool());

    for (auto [evdev, key] :
        {std::pair {KEY_TAB, Qt::Key_Tab}, {KEY_ESC, Qt::Key_Escape}, {KEY_ENTER, Qt::Key_Return}}) {
        // Qt asks with a ShortcutOverride before it treats a key as a shortcut, and accepting it
        // claims the key as ordinary input. sendEvent() skips that step, so the test sends the
        // question itself, then the press.
        QKeyEvent override(QEvent::ShortcutOverride, key, Qt::NoModifier, quint32(evdev + 8), 0, 0);
        QApplication::sendEvent(field, &override);
        EXPECT_TRUE(override.isAccepted());
        QKeyEvent keyPress = press(evdev, 0, key);
        QApplication::sendEvent(field, &keyPress);
    }
    // Three presses must give exactly three signals, in the order sent. The size is asserted first
    // because the lines below index into the list.
    ASSERT_EQ(recorded.size(), 3);
    EXPECT_EQ(recorded.at(0).at(0).toInt(), VirtualKey::Tab);
    EXPECT_EQ(recorded.at(1).at(0).toInt(), VirtualKey::Escape);
    EXPECT_EQ(recorded.at(2).at(0).toInt(), VirtualKey::Return);
    // Neither the focus moved nor the window closed.
    EXPECT_TRUE(field->hasFocus());
    EXPECT_TRUE(window.isVisible());

    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
    // Losing the focus ends the recording, and the last signal carries false.
    EXPECT_FALSE(recording.last().at(0).toBool());
}
