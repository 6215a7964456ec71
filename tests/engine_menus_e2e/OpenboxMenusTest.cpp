// A hot-key menu under a real window manager (openbox) with the user's terminal focused: the
// menu, opened while its hot key is still down, takes the keyboard and the pointer as any pop-up
// menu does. The terminal is a stand-in window that reports every key and click it receives.
#include "../engine/EngineEndToEnd.h"

#include <KeyCode.h>

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "../engine/XTestKeyboard.h" // last: Xlib's macros
#include "MenuObjects.h"
#include "support/ActiveWindow.h"

using namespace qova;
using namespace qova::test;

namespace {

constexpr int kCtrlAlt = KeyFlag::kControl | KeyFlag::kOption;

class OpenboxMenus : public EngineEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_keyboard.isValid());
        EngineEndToEnd::SetUp();
        m_wm.setProgram(QStringLiteral("openbox"));
        m_wm.setArguments({QStringLiteral("--sm-disable")});
        m_wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_wm.start();
        ASSERT_TRUE(m_wm.waitForStarted(10000)) << "openbox is not installed";
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_screen.windowManagerRuns(); }, 15000)) << "openbox did not start";
        // It has announced itself; it manages new windows once it has read its configuration.
        ASSERT_TRUE(windowManagerManagesWindows()) << "openbox does not manage windows";

        m_terminal.setProgram(QStringLiteral(QOVA_KEY_RECORDER));
        m_terminal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_terminal.start();
        ASSERT_TRUE(m_terminal.waitForStarted(10000));
        ASSERT_TRUE(waitForTerminal(QStringLiteral("focus"))) << "the terminal has no focus";
        m_terminalOutput.clear();
    }
    void TearDown() override
    {
        saveScreenshot(QStringLiteral("openbox-menus"), QStringLiteral("last"));
        for (QProcess *process : {&m_terminal, &m_wm}) {
            process->kill();
            process->waitForFinished(5000);
        }
        EngineEndToEnd::TearDown();
    }

    bool waitForTerminal(const QString &line)
    {
        return QTest::qWaitFor(
            [&] {
                m_terminalOutput += QString::fromLocal8Bit(m_terminal.readAllStandardOutput());
                return m_terminalOutput.split(QLatin1Char('\n')).contains(line);
            },
            10000);
    }
    // What the terminal received since the last look, except the modifier keys of the hot key.
    // A key pressed now closes the look: once the terminal has it, what came before has come.
    QStringList terminalReceived()
    {
        press(XK_z);
        (void)waitForTerminal(keyLine(XK_z));
        m_terminalOutput += QString::fromLocal8Bit(m_terminal.readAllStandardOutput());
        QStringList received;
        const QStringList modifiers {keyLine(XK_Control_L), keyLine(XK_Alt_L), keyLine(XK_Shift_L), keyLine(XK_z)};
        for (const QString &line : m_terminalOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (!modifiers.contains(line))
                received.append(line);
        }
        m_terminalOutput.clear();
        return received;
    }
    QString keyLine(KeySym sym) const { return QStringLiteral("key %1").arg(m_screen.keycodeOf(sym)); }

    void start()
    {
        EngineObjects objects;
        const quint32 key = objects.launcher(0,
            {{"launcherkeycode", kCtrlAlt | VirtualKey::M}, {"launcherkeyrelease", false}, {"launcherkeyrepeat", false},
                {"launcherkeyrepeatdelay", 0.0}});
        auto shortcut = [&](const char *mark) {
            return objects.shortcut(mark, {EngineObjects::command(EngineObjects::markCommand(mark, m_marks))}, {});
        };
        const quint32 alpha = shortcut("alpha");
        const quint32 beta = shortcut("beta");
        writeObjects(objects,
            {{"Menus.plist",
                QVariantMap {{"nextID", 2},
                    {"menusarray",
                        QVariantList {menu(1, "Write & Send",
                            {item(1, "menuitemshortcutID", alpha), item(1, "menuitemshortcutID", beta)}, false, {0},
                            {key})}}}}});
        startEngine();
        ASSERT_FALSE(HasFatalFailure());
        m_keyboard.settleFirstKey();
        (void)terminalReceived();
    }

    // The hot key as a user presses it: the menu opens while the key is still down; then the key
    // and its modifiers are let go, and the menu takes the keyboard.
    QRect openMenu()
    {
        m_screen.movePointer(200, 150);
        m_keyboard.modifiers(true);
        m_keyboard.key(XK_m, true);
        const QRect popup = m_screen.waitForPopup();
        m_keyboard.key(XK_m, false);
        m_keyboard.modifiers(false);
        if (popup.isValid() && !QTest::qWaitFor([&] { return m_screen.keyboardTaken(); }, 10000))
            ADD_FAILURE() << "the menu did not take the keyboard";
        // The menu asks for the pointer just after the keyboard: a click before it holds would pass it by.
        if (popup.isValid() && !QTest::qWaitFor([&] { return m_screen.pointerTaken(); }, 10000))
            ADD_FAILURE() << "the menu did not take the pointer";
        return popup;
    }
    void press(KeySym sym)
    {
        m_keyboard.key(sym, true);
        m_keyboard.key(sym, false);
    }
    bool waitForNoPopup()
    {
        return QTest::qWaitFor([&] { return m_screen.popups().isEmpty(); }, 10000);
    }

    XTestKeyboard m_keyboard;
    DisplayView m_screen;
    QProcess m_wm;
    QProcess m_terminal;
    QString m_terminalOutput;
};

} // namespace

TEST_F(OpenboxMenus, TheHotKeyMenuTakesTheKeyboardAndThePointer)
{
    start();

    // Down, Return: the first item runs; the terminal receives none of the keys.
    ASSERT_TRUE(openMenu().isValid()) << "no pop-up menu mapped";
    saveScreenshot(QStringLiteral("openbox-menus"), QStringLiteral("open"));
    press(XK_Down);
    press(XK_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return marks() == QStringList {"alpha"}; }, 10000))
        << marks().join(',').toStdString();
    EXPECT_TRUE(waitForNoPopup());
    EXPECT_EQ(terminalReceived(), QStringList());

    // Escape closes the menu; nothing runs.
    ASSERT_TRUE(openMenu().isValid());
    press(XK_Escape);
    EXPECT_TRUE(waitForNoPopup()) << "Escape did not close the menu";
    EXPECT_EQ(terminalReceived(), QStringList());

    // A click outside the menu, over the terminal, closes it and reaches nothing.
    const QRect popup = openMenu();
    ASSERT_TRUE(popup.isValid());
    m_screen.movePointer(popup.right() + 60, popup.top() + 10);
    m_screen.click(1);
    EXPECT_TRUE(waitForNoPopup()) << "a click outside did not close the menu";
    EXPECT_EQ(terminalReceived(), QStringList());
    EXPECT_EQ(marks(), QStringList {"alpha"});
}
