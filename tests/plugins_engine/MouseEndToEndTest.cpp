// The mouse action end to end: the engine started from its bundle on a private X server, a hot
// key whose shortcut plays mouse steps, pressed through XTest while the test's windows record
// what the pointer does. The hot key's modifiers are still held when the steps play.
#include "../engine/EngineEndToEnd.h"
#include "PointerRecorder.h"

#include <KeyCode.h>

#include <QTest>

#include <gtest/gtest.h>

#include "../engine/XTestKeyboard.h" // last: Xlib's macros

using namespace qova;
using namespace qova::test;

namespace {

class MouseEndToEnd : public EngineEndToEnd
{
protected:
    XTestKeyboard keyboard;
    PointerRecorder recorder;
};

TEST_F(MouseEndToEnd, AHotKeyClicksWithoutItsModifiersAndGivesThemBack)
{
    ASSERT_TRUE(keyboard.isValid());
    EngineObjects objects;
    const quint32 launcher
        = objects.launcher(0, {{"launcherkeycode", KeyFlag::kControl | KeyFlag::kOption | VirtualKey::M}});
    const QVariantList steps {QVariantMap {{"Type", 3}, {"XValue", 300}, {"YValue", 200}, {"Origin", 0}},
        QVariantMap {{"Type", 0}}, QVariantMap {{"Type", 3}, {"XValue", 10}, {"YValue", 24}, {"Origin", 2}}};
    objects.shortcut(QStringLiteral("mouse"),
        {QVariantMap {
            {"actionclass", "MouseShortcut"}, {"actiondata", QVariantMap {{"Action", 1}, {"Movements", steps}}}}},
        {{launcher, true}});
    writeObjects(objects);
    startEngine();
    keyboard.settleFirstKey();
    recorder.take();

    // The user keeps control and option down after the key, as people do.
    keyboard.modifiers(true);
    keyboard.key(XK_m, true);
    keyboard.key(XK_m, false);
    QList<Event> events;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            events += recorder.take();
            return PointerRecorder::motions(events).contains(QPoint(1270, 1000));
        },
        15000))
        << ::testing::PrintToString(events);
    const QList<Event> clicks = PointerRecorder::buttons(events);
    ASSERT_EQ(clicks.size(), 2) << ::testing::PrintToString(events);
    EXPECT_EQ(QPoint(clicks.at(0).x, clicks.at(0).y), QPoint(300, 200));
    EXPECT_FALSE(clicks.at(0).state & (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1)) << "the click carries no modifier";
    // Held by XTest, as the user's keys are here: pressed again once the steps are done.
    Display *display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            char keys[32];
            XQueryKeymap(display, keys);
            return (keys[control / 8] & (1 << (control % 8))) != 0;
        },
        5000));
    XCloseDisplay(display);
    keyboard.modifiers(false);
}

} // namespace
