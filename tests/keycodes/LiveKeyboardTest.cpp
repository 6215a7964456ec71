// The layout tables read from a real X server (a private Xvfb, US keymap at start) against the
#include "LayoutFixture.h"
// same keymaps built from names, and their rebuild when the server's layout changes.
#include "KeyCode.h"
#include "KeyText.h"
#include "x11/X11KeyboardLayoutSource.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
// The XKB header names a struct member explicit, which is a C++ keyword. The word is swapped only
// while that header is read and released straight after, so later code keeps the keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

using namespace qova;

namespace {

// Replaces the whole keymap of the server on DISPLAY. The rules and model are the same evdev and
// pc105 that layoutNamed() uses; with others the table comparisons would compare different
// keyboards.
bool setServerLayout(const QString &layout)
{
    QProcess process;
    process.start(QStringLiteral("setxkbmap"),
        {QStringLiteral("-display"), qEnvironmentVariable("DISPLAY"), QStringLiteral("-rules"), QStringLiteral("evdev"),
            QStringLiteral("-model"), QStringLiteral("pc105"), QStringLiteral("-layout"), layout});
    // A tool that never started, is still running after 20 seconds, crashed or returned a non-zero
    // code gives false.
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Locks the server's core keyboard to a layout group, as a layout switch shortcut would.
void lockServerGroup(uint8_t group)
{
    xcb_connection_t *xcb = xcb_connect(nullptr, nullptr);
    // xcb_connect() returns an object even when it fails, so the error state has to be asked for.
    // A failed assertion here leaves only this helper, and the calling test goes on.
    ASSERT_FALSE(xcb_connection_has_error(xcb));
    // The server refuses XKB requests from a client that has not negotiated the extension first.
    // The reply is allocated for the caller, hence the free().
    free(xcb_xkb_use_extension_reply(xcb, xcb_xkb_use_extension(xcb, 1, 0), nullptr));
    // Only the group lock is applied: the modifier masks and the latch arguments are zero. Waiting
    // for the check means the server has handled the request before the helper returns.
    xcb_generic_error_t *error = xcb_request_check(
        xcb, xcb_xkb_latch_lock_state_checked(xcb, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, group, 0, 0, 0));
    EXPECT_EQ(error, nullptr);
    free(error);
    xcb_disconnect(xcb);
}

// The layout belongs to the server and outlives a test, so the fixture sets US both before and
// after each one.
class LiveKeyboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
            GTEST_SKIP() << "setxkbmap is not installed";
        ASSERT_TRUE(setServerLayout(QStringLiteral("us")));
    }
    void TearDown() override { setServerLayout(QStringLiteral("us")); }
};

} // namespace

TEST_F(LiveKeyboard, TablesMatchTheSameKeymapBuiltFromNames)
{
    X11KeyboardLayoutSource source;
    ASSERT_TRUE(source.isValid()) << qPrintable(source.errorString());
    const auto live = source.layout();
    EXPECT_EQ(live->name(), QStringLiteral("English (US)"));
    EXPECT_TRUE(live->sameTables(*layoutNamed(QStringLiteral("us"))));
    EXPECT_EQ(live->characterForKeycode(VirtualKey::A | KeyFlag::kShift), U'A');
}

TEST_F(LiveKeyboard, RebuildsOnDemandAfterALayoutChange)
{
    X11KeyboardLayoutSource source;
    ASSERT_TRUE(source.isValid()) << qPrintable(source.errorString());
    QSignalSpy changed(&source, &X11KeyboardLayoutSource::layoutChanged);
    const quint64 before = source.generation();
    const auto us = source.layout();

    ASSERT_TRUE(setServerLayout(QStringLiteral("de")));
    // No event loop has run since the tool changed the keymap, so this call itself has to find the
    // change and rebuild. It returns true when it did.
    EXPECT_TRUE(source.sync());
    const auto de = source.layout();
    EXPECT_GT(source.generation(), before);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(de->sameTables(*layoutNamed(QStringLiteral("de"))));
    // A key code stands for a position on the keyboard: the key that types z on the US layout
    // types y on the German one.
    EXPECT_EQ(de->characterForKeycode(VirtualKey::Z), U'y');
    EXPECT_TRUE(de->keyCharacter(VirtualKey::Grave, KeyboardLayout::Plain).dead);
    // A snapshot handed out before stays as it was.
    EXPECT_EQ(us->characterForKeycode(VirtualKey::Z), U'z');

    // Nothing changed since: no rebuild.
    const quint64 settled = source.generation();
    EXPECT_FALSE(source.sync());
    EXPECT_EQ(source.generation(), settled);
}

TEST_F(LiveKeyboard, NoticesAChangeFromTheEventLoop)
{
    X11KeyboardLayoutSource source;
    ASSERT_TRUE(source.isValid()) << qPrintable(source.errorString());
    QSignalSpy changed(&source, &X11KeyboardLayoutSource::layoutChanged);
    ASSERT_TRUE(setServerLayout(QStringLiteral("fr")));
    // Unlike the test above, nothing calls sync(): the wait only runs the event loop, and the
    // source must emit by itself within 10 seconds.
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_TRUE(source.layout()->sameTables(*layoutNamed(QStringLiteral("fr"))));
}

TEST_F(LiveKeyboard, FollowsTheCurrentLayoutGroup)
{
    // Both groups are set before the source is built. Group 0 is US and group 1 German, so locking
    // group 1 changes the current layout without a new keymap.
    ASSERT_TRUE(setServerLayout(QStringLiteral("us,de")));
    X11KeyboardLayoutSource source;
    ASSERT_TRUE(source.isValid()) << qPrintable(source.errorString());
    EXPECT_EQ(source.layout()->characterForKeycode(VirtualKey::Z), U'z');
    lockServerGroup(1);
    source.sync();
    EXPECT_EQ(source.layout()->name(), QStringLiteral("German"));
    EXPECT_EQ(source.layout()->characterForKeycode(VirtualKey::Z), U'y');
    lockServerGroup(0);
    source.sync();
    EXPECT_EQ(source.layout()->characterForKeycode(VirtualKey::Z), U'z');
}

TEST_F(LiveKeyboard, SharedKeyTextFollowsTheServer)
{
    KeyText &text = KeyText::shared();
    EXPECT_EQ(text.keyStringWithKeycode(VirtualKey::Z), QStringLiteral("Z"));
    ASSERT_TRUE(setServerLayout(QStringLiteral("de")));
    // The shared source watches from the event loop; give it the change.
    for (int i = 0; i < 100 && text.keyStringWithKeycode(VirtualKey::Z) != QStringLiteral("Y"); ++i)
        QTest::qWait(50);
    EXPECT_EQ(text.keyStringWithKeycode(VirtualKey::Z), QStringLiteral("Y"));
}

TEST(LiveKeyboardWithoutServer, UnreachableDisplayGivesTheEmptyLayout)
{
    // A plain TEST, since it needs neither setxkbmap nor a running server. Even an invalid source
    // must return a layout that can be dereferenced, here an empty one.
    X11KeyboardLayoutSource source(":4711");
    EXPECT_FALSE(source.isValid());
    EXPECT_FALSE(source.errorString().isEmpty());
    EXPECT_TRUE(source.layout()->isEmpty());
    EXPECT_FALSE(source.sync());
}
