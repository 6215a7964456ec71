/*
 * Checks how key presses become stored key values, first through the static KeyRecorder functions
 * and then through a KeyField inside a shown dialog. The events are built by hand with an X11 key
 * code and X11 state bits, so no X server has to send them. A table gives each event twice, to
 * recordKey() and to recordSecondKey(), because the same press has a different meaning as a first
 * and as a second key. The dialog test then follows one field through focus, shortcut override,
 * key press, display and the hand-over of Escape.
 */
#include "KeyRecorder.h"
#include "KeyCode.h"
#include "KeyField.h"

#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

using namespace qova;
using Outcome = KeyRecorder::Outcome;

namespace {

// X11 modifier state bits.
constexpr unsigned kShift = 1u << 0;
// Caps Lock is kept in a value beside a real modifier, but does not count as one: with K alone it
// still gives NeedsModifier.
constexpr unsigned kLock = 1u << 1;
constexpr unsigned kControl = 1u << 2;
constexpr unsigned kMod1 = 1u << 3; // Alt
constexpr unsigned kMod2 = 1u << 4; // Num Lock: never part of a value
constexpr unsigned kMod4 = 1u << 6; // Super

// A key press as the X server sends it: the X11 key code (evdev + 8) and the state before it.
QKeyEvent press(int evdev, unsigned state, Qt::Key qtKey = Qt::Key_unknown)
{
    // The Qt modifiers stay empty on purpose: the expected flags can then come from the native
    // state alone. KEY_K is 37, so its event carries the scan code 45.
    return QKeyEvent(QEvent::KeyPress, qtKey, Qt::NoModifier, quint32(evdev + 8), 0, state);
}

// One event with its two expected results: first belongs to recordKey(), second to
// recordSecondKey().
struct Case
{
    const char *name;
    int evdev;
    unsigned state;
    Qt::Key qtKey;
    KeyRecorder::Result first;
    KeyRecorder::Result second;
};

constexpr int K = VirtualKey::K;
constexpr int F5 = VirtualKey::F5;
constexpr int Pad1 = VirtualKey::Keypad1;
constexpr int Left = VirtualKey::LeftArrow;

// A first key is the key code plus flags: 0x10000 Caps Lock, 0x20000 Shift, 0x40000 Control,
// 0x80000 Alt, 0x100000 Super, 0x200000 keypad, 0x800000 function key. The function flag is
// dropped as soon as a modifier or Caps Lock is present, while the keypad flag stays: Left alone
// adds 0x800000 + 0x200000 = 0xA00000, Control with Left adds 0x40000 + 0x200000. A second key is
// stored as the bare code, and Backspace or Delete clears it.
const Case kCases[] = {
    {"command shift K", KEY_K, kShift | kMod4, Qt::Key_K, {Outcome::Recorded, K + 0x20000 + 0x100000},
        {Outcome::Recorded, K}},
    {"control option K", KEY_K, kControl | kMod1, Qt::Key_K, {Outcome::Recorded, K + 0x40000 + 0x80000},
        {Outcome::Recorded, K}},
    {"num lock is no modifier", KEY_K, kControl | kMod2, Qt::Key_K, {Outcome::Recorded, K + 0x40000},
        {Outcome::Recorded, K}},
    {"F5 alone", KEY_F5, 0, Qt::Key_F5, {Outcome::Recorded, F5 + 0x800000}, {Outcome::Recorded, F5}},
    {"keypad 1 alone", KEY_KP1, kMod2, Qt::Key_1, {Outcome::Recorded, Pad1 + 0x200000}, {Outcome::Recorded, Pad1}},
    {"arrow alone: pad and function", KEY_LEFT, 0, Qt::Key_Left, {Outcome::Recorded, Left + 0xA00000},
        {Outcome::Recorded, Left}},
    {"shift F5 drops the function flag", KEY_F5, kShift, Qt::Key_F5, {Outcome::Recorded, F5 + 0x20000},
        {Outcome::Recorded, F5}},
    {"shift keypad 1 keeps the pad flag", KEY_KP1, kShift, Qt::Key_1, {Outcome::Recorded, Pad1 + 0x20000 + 0x200000},
        {Outcome::Recorded, Pad1}},
    {"control arrow", KEY_LEFT, kControl, Qt::Key_Left, {Outcome::Recorded, Left + 0x40000 + 0x200000},
        {Outcome::Recorded, Left}},
    {"caps lock stays with a modifier", KEY_K, kLock | kControl, Qt::Key_K, {Outcome::Recorded, K + 0x10000 + 0x40000},
        {Outcome::Recorded, K}},
    {"caps lock F5 is not alone", KEY_F5, kLock, Qt::Key_F5, {Outcome::Recorded, F5 + 0x10000},
        {Outcome::Recorded, F5}},
    {"letter alone", KEY_K, 0, Qt::Key_K, {Outcome::NeedsModifier, 0}, {Outcome::Recorded, K}},
    {"caps lock is no modifier", KEY_K, kLock, Qt::Key_K, {Outcome::NeedsModifier, 0}, {Outcome::Recorded, K}},
    {"tab alone", KEY_TAB, 0, Qt::Key_Tab, {Outcome::ToWindow, 0}, {Outcome::ToWindow, 0}},
    {"shift tab", KEY_TAB, kShift, Qt::Key_Backtab, {Outcome::Recorded, VirtualKey::Tab + 0x20000},
        {Outcome::ToWindow, 0}},
    {"control tab", KEY_TAB, kControl, Qt::Key_Tab, {Outcome::Recorded, VirtualKey::Tab + 0x40000},
        {Outcome::Recorded, VirtualKey::Tab}},
    {"return alone", KEY_ENTER, 0, Qt::Key_Return, {Outcome::ToWindow, 0}, {Outcome::ToWindow, 0}},
    {"keypad enter alone", KEY_KPENTER, kMod2, Qt::Key_Enter, {Outcome::ToWindow, 0}, {Outcome::ToWindow, 0}},
    {"escape alone", KEY_ESC, 0, Qt::Key_Escape, {Outcome::ToWindow, 0}, {Outcome::ToWindow, 0}},
    {"control return", KEY_ENTER, kControl, Qt::Key_Return, {Outcome::Recorded, VirtualKey::Return + 0x40000},
        {Outcome::Recorded, VirtualKey::Return}},
    {"shift keypad enter", KEY_KPENTER, kShift, Qt::Key_Enter,
        {Outcome::Recorded, VirtualKey::KeypadEnter + 0x20000 + 0x200000}, {Outcome::ToWindow, 0}},
    {"backspace", KEY_BACKSPACE, 0, Qt::Key_Backspace, {Outcome::NeedsModifier, 0}, {Outcome::Cleared, 0}},
    {"forward delete", KEY_DELETE, 0, Qt::Key_Delete, {Outcome::Recorded, VirtualKey::ForwardDelete + 0x800000},
        {Outcome::Cleared, 0}},
    {"control pressed alone", KEY_LEFTCTRL, 0, Qt::Key_Control, {Outcome::Ignored, 0}, {Outcome::Ignored, 0}},
    {"shift pressed while control is held", KEY_RIGHTSHIFT, kControl, Qt::Key_Shift, {Outcome::Ignored, 0},
        {Outcome::Ignored, 0}},
    {"a key without a virtual key code", KEY_PROG1, kControl, Qt::Key_Launch0, {Outcome::Ignored, 0},
        {Outcome::Ignored, 0}},
};

} // namespace

TEST(KeyRecorder, TurnsHandBuiltX11KeyEventsIntoKeyCodeValues)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const QKeyEvent event = press(c.evdev, c.state, c.qtKey);
        // Result is compared whole, so a refused key must also carry the value 0.
        EXPECT_EQ(KeyRecorder::recordKey(event), c.first);
        EXPECT_EQ(KeyRecorder::recordSecondKey(event), c.second);
    }
    // Without a native key code (a synthetic event of another platform) nothing is recorded.
    const QKeyEvent synthetic(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
    // The Qt key and modifier alone would read as Ctrl+K, yet the event's native scan code is 0.
    EXPECT_EQ(KeyRecorder::recordKey(synthetic).outcome, Outcome::Ignored);
}

TEST(KeyRecorder, TheFieldTakesMenuShortcutsAndHandsWindowKeysOn)
{
    QDialog window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new KeyField(KeyField::Role::FirstKey, &window);
    layout->addWidget(field);
    int quits = 0;
    auto *quit = new QAction(&window);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    window.addAction(quit);
    QObject::connect(quit, &QAction::triggered, [&] { ++quits; });
    window.show();
    window.activateWindow();
    field->setFocus();
    // Recording is tied to the focus, and the window system may grant that late; without it the
    // remaining checks would say nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    ASSERT_TRUE(field->isRecording());

    // The spies start after the focus change, so their counts cover just the events sent below.
    QSignalSpy recorded(field, &KeyField::keyRecorded);
    QSignalSpy missing(field, &KeyField::modifierMissing);
    // Ctrl+Q as the X server sends it: the override is accepted, so the menu item stays quiet.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier, KEY_Q + 8, 0, kControl);
    // Qt offers a key as ShortcutOverride before it tries shortcuts. Accepting it makes the key
    // arrive as an ordinary KeyPress, which is why the two events are sent in this order.
    QApplication::sendEvent(field, &override);
    EXPECT_TRUE(override.isAccepted());
    QKeyEvent ctrlQ(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, KEY_Q + 8, 0, kControl);
    QApplication::sendEvent(field, &ctrlQ);
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded.at(0).at(0).toInt(), VirtualKey::Q + 0x40000);
    EXPECT_EQ(quits, 0);

    // A letter without a modifier is reported through modifierMissing; the count of keyRecorded
    // stays at 1 up to the end of the test.
    QKeyEvent letter = press(KEY_K, 0, Qt::Key_K);
    QApplication::sendEvent(field, &letter);
    EXPECT_EQ(missing.size(), 1);

    field->showKeycode(VirtualKey::Q + 0x40000);
    EXPECT_EQ(field->text(), QStringLiteral("Ctrl+Q"));
    // The value 0 stands for no key here and is shown as empty text.
    field->showKeycode(0);
    EXPECT_TRUE(field->text().isEmpty());

    // Escape taken by the application's key routing is sent on: the window answers it.
    QKeyEvent escape = press(KEY_ESC, 0, Qt::Key_Escape);
    // Called directly, not through sendEvent(), to take the path of a key that was caught before
    // it reached the field.
    field->recordKeyEvent(&escape);
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(recorded.size(), 1);
}
