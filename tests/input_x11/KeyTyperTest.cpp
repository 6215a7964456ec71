// Typing through XTest into a focused window of the private X server, with the layouts the
// server is switched to.
#include "KeyCode.h"
#include "KeyCodeTable.h"
#include "RecordingEdit.h"
#include "XDriver.h"
#include "x11/X11HotKeyBackend.h"
#include "x11/X11KeyTyper.h"

#include <QStandardPaths>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <xcb/xcb.h>

using namespace qova;
using namespace qova::test;

namespace {

class Typing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
            GTEST_SKIP() << "setxkbmap is not installed";
        ASSERT_TRUE(driver.isValid());
        ASSERT_TRUE(useLayout(QStringLiteral("us")));
        ASSERT_TRUE(edit.showFocused());
        driver.setLocks(false, false);
    }

    void TearDown() override
    {
        driver.setLocks(false, false);
        XDriver::setLayout(QStringLiteral("us"));
    }

    // Switches the server's layout and lets the window take the new keymap in.
    bool useLayout(const QString &layout)
    {
        if (!XDriver::setLayout(layout))
            return false;
        driver.sync();
        QTest::qWait(200);
        return true;
    }

    // Types on a thread of its own, as actions do, while this thread's event loop lets the
    // window take the keys in.
    template<typename Typing>
    bool typeOnWorker(Typing typing)
    {
        std::atomic<bool> done = false;
        bool result = false;
        std::thread worker([&] {
            result = typing();
            done = true;
        });
        const bool finished = QTest::qWaitFor([&] { return done.load(); }, 20000);
        worker.join();
        return finished && result;
    }

    bool waitForText(const QString &text)
    {
        return QTest::qWaitFor([&] { return edit.text() == text; }, 3000);
    }

    XDriver driver;
    RecordingEdit edit;
};

TEST_F(Typing, CharactersArriveAsTypedOnEachLayout)
{
    struct Case
    {
        const char *layout;
        QString text;
    };
    const QList<Case> cases = {
        {"us", QStringLiteral("aZ1! @;?~`|{}\"")},
        // AltGr characters, and letters the US positions do not have.
        {"de", QStringLiteral("zyäÖß@€µ{")},
        // Dead keys: a circumflex on both layouts, an acute and a grave on the German one.
        {"de", QStringLiteral("âéÈ")},
        {"fr", QStringLiteral("aqé&êÂ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.layout);
        SCOPED_TRACE(qPrintable(c.text));
        ASSERT_TRUE(useLayout(QString::fromLatin1(c.layout)));
        edit.reset();
        // Made after the switch, the typer starts from the server's new layout.
        X11KeyTyper typer;
        ASSERT_TRUE(typer.isValid()) << qPrintable(typer.errorString());
        QString error;
        EXPECT_TRUE(typeOnWorker([&] { return typer.typeText(c.text, &error); })) << qPrintable(error);
        EXPECT_TRUE(waitForText(c.text)) << "received: " << qPrintable(edit.text());
    }
}

TEST_F(Typing, AHeldModifierIsLetGoWhileTypingAndHeldAgainAfter)
{
    X11KeyTyper typer;
    const int control = KeyCodeTable::x11KeycodeForVirtualKey(VirtualKey::Control);
    driver.key(control, true);
    driver.sync();
    ASSERT_TRUE(driver.isKeyDown(control));

    EXPECT_TRUE(typeOnWorker(
        [&] { return typer.typeText(QStringLiteral("aB")) && typer.typeKeycode(VirtualKey::C | KeyFlag::kShift); }));
    EXPECT_TRUE(waitForText(QStringLiteral("aBC"))) << qPrintable(edit.text());
    for (const RecordingEdit::Press &press : std::as_const(edit.presses)) {
        if (press.key != Qt::Key_Control && press.key != Qt::Key_Shift) {
            EXPECT_FALSE(press.modifiers & Qt::ControlModifier) << "key " << press.key << " came with control";
        }
    }
    EXPECT_TRUE(driver.isKeyDown(control));

    // The window sees control again: control-A selects the text it typed.
    edit.presses.clear();
    driver.tap(KeyCodeTable::x11KeycodeForVirtualKey(VirtualKey::A));
    driver.key(control, false);
    driver.sync();
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit.selectedText() == QStringLiteral("aBC"); }, 3000));
}

TEST_F(Typing, ALockedCapsLockDoesNotChangeTheTypedCase)
{
    X11KeyTyper typer;
    driver.setLocks(true, false);
    EXPECT_TRUE(typeOnWorker([&] { return typer.typeText(QStringLiteral("aB1")); }));
    EXPECT_TRUE(waitForText(QStringLiteral("aB1"))) << qPrintable(edit.text());
    driver.sync();
    EXPECT_TRUE(driver.lockedModifiers() & XCB_MOD_MASK_LOCK) << "caps lock was left unlocked";
}

TEST_F(Typing, ACharacterTheLayoutLacksIsAFailureAndTypesNothing)
{
    X11KeyTyper typer;
    QString error;
    EXPECT_FALSE(typer.typeCharacter(U'€', &error));
    EXPECT_TRUE(error.contains(QStringLiteral("U+20AC"))) << qPrintable(error);
    // Text stops at the first character that cannot be typed.
    EXPECT_FALSE(typer.typeText(QStringLiteral("ab\u4e2dcd"), &error));
    EXPECT_FALSE(typer.typeKeycode(0, &error));
    EXPECT_FALSE(typer.typeKeycode(0x7FFF, &error));
    EXPECT_TRUE(waitForText(QStringLiteral("ab")));
    QTest::qWait(150);
    EXPECT_EQ(edit.text(), QStringLiteral("ab"));
}

TEST_F(Typing, AKeyAHotKeyTookIsHandedOnToTheWindow)
{
    X11HotKeyBackend backend;
    X11KeyTyper typer;
    QList<HotKeyEvent> releases;
    QObject::connect(&backend, &HotKeyBackend::keyReleased, [&](const HotKeyEvent &e) { releases.append(e); });
    const int value = VirtualKey::J | KeyFlag::kControl | KeyFlag::kShift;
    ASSERT_TRUE(backend.grabKey(value));

    driver.chord({KeyCodeTable::x11KeycodeForVirtualKey(VirtualKey::Control),
        KeyCodeTable::x11KeycodeForVirtualKey(VirtualKey::Shift),
        KeyCodeTable::x11KeycodeForVirtualKey(VirtualKey::J)});
    driver.sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return releases.size() == 1; }, 3000));
    EXPECT_FALSE(edit.received(Qt::Key_J));

    backend.ungrabKey(value);
    EXPECT_TRUE(typer.typeKeycode(value));
    ASSERT_TRUE(backend.grabKey(value));
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit.received(Qt::Key_J); }, 3000));
    for (const RecordingEdit::Press &press : std::as_const(edit.presses)) {
        if (press.key == Qt::Key_J) {
            EXPECT_EQ(press.modifiers, Qt::ControlModifier | Qt::ShiftModifier);
        }
    }
    QTest::qWait(100);
    EXPECT_EQ(releases.size(), 1) << "the typed key came back to the hot key";
}

} // namespace
