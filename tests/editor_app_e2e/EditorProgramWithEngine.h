#pragma once

// The editor program and the real engine, both from one copy of the bundle, on a private X server
// with openbox and a private bus: the fixture that starts them and drives them by XTest keys, and
// reads back what they save. Screenshots from the X server go to the test output.
#include "../engine/EngineEndToEnd.h"

#include <KeyCode.h>
#include <PropertyList.h>
#include <UserDefaults.h>

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include "../engine/XTestKeyboard.h" // last: Xlib's macros
#include "support/ActiveWindow.h"
#include <X11/XKBlib.h>

using namespace qova;
using namespace qova::test;

namespace {

constexpr int kCtrlAlt = KeyFlag::kControl | KeyFlag::kOption;
const QString kEngineName = QStringLiteral("org.qova.Qova");

void copyExecutable(const QString &from, const QString &to)
{
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(from, to)) << qPrintable(from);
    QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::ExeOwner);
}

class EditorProgramWithEngine : public EngineEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keyboard.isValid());
        EngineEndToEnd::SetUp();
        // The editor's bundle beside the engine's program, as the product ships it.
        const QString built = QStringLiteral(QOVA_EDITOR_BUNDLE "/Contents");
        const QString editor = m_bundle + "/Contents/MacOS/Qova Editor.app/Contents";
        ASSERT_TRUE(QDir().mkpath(editor + "/MacOS"));
        QFile::copy(built + "/Info.plist", editor + "/Info.plist");
        QFile::link(built + "/Resources", editor + "/Resources");
        if (QFile::exists(built + "/PlugIns"))
            QFile::link(built + "/PlugIns", editor + "/PlugIns");
        copyExecutable(built + "/MacOS/Qova Editor", editor + "/MacOS/Qova Editor");
        m_editorProgram = editor + "/MacOS/Qova Editor";

        // The shipped preferences, without the hot-key clash warning at the editor's start.
        bool ok = false;
        QVariantMap prefs = PropertyList::readDictionaryFile(m_bundle + "/Contents/Resources/Preferences.plist", &ok);
        ASSERT_TRUE(ok);
        prefs.insert("GEHotkeyConflict", false);
        m_prefs = prefs;

        m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_windowManager.start("openbox", {"--sm-disable"});
        ASSERT_TRUE(m_windowManager.waitForStarted(10000));
        ASSERT_TRUE(windowManagerManagesWindows()) << "openbox does not manage windows";
        keyboard.settleFirstKey();
    }
    void TearDown() override
    {
        // An engine started by the editor's restart is not this fixture's child.
        if (m_restartedEngine > 0) {
            ::kill(pid_t(m_restartedEngine), SIGTERM);
            (void)QTest::qWaitFor(
                [] { return !QDBusConnection::sessionBus().interface()->isServiceRegistered(kEngineName).value(); },
                15000);
        }
        for (QProcess *process : {&m_editor, &m_windowManager}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
        }
        if (HasFailure())
            std::cerr << "editor output:\n" << m_editorOutput.constData() << std::endl;
        EngineEndToEnd::TearDown();
    }

    void writeEngineObjects(const EngineObjects &objects) const
    {
        writeObjects(objects, {{"Preferences.plist", m_prefs}});
    }
    // An exchange file holding what objects would write: their actions, launchers and
    // shortcuts, and the universal context they run in.
    QString exchangeFile(const EngineObjects &objects)
    {
        const QString folder = m_temp.path("exchange-source");
        objects.write(folder);
        auto array = [&folder](const char *file, const char *key) {
            return PropertyList::readDictionaryFile(folder + "/" + file).value(QLatin1String(key)).toList();
        };
        const QString path = m_temp.path("hot keys.qvex");
        PropertyList::writeFile(path,
            QVariantMap {{"exportedactions", array("Actions.plist", "actionsarray")},
                {"exportedlaunchers", array("Launchers.plist", "launchersarray")},
                {"exportedshortcuts", array("Shortcuts.plist", "shortcutsarray")},
                {"exportedcontexts", array("Contexts.plist", "contextsarray")}});
        return path;
    }
    // Starts the editor; the command family's editing half is in its bundle, so no alert of a
    // missing plug-in comes first: its main window does.
    void startEditor(const QStringList &arguments = {})
    {
        ASSERT_NO_FATAL_FAILURE(launchEditor(arguments));
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return QDBusConnection::sessionBus().interface()->isServiceRegistered("org.qova.QovaEditor").value();
            },
            30000));
        ASSERT_TRUE(waitForActiveWindow("Qova Editor")) << qPrintable(activeWindowTitle());
        EXPECT_FALSE(windowShown("The plug-in CommandShortcut is missing."));
    }
    // The editor program started on the test's folders, nothing awaited.
    void launchEditor(const QStringList &arguments = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_temp.path("config"));
        env.insert("QOVA_LOCAL_DOMAIN_DIR", m_temp.path("local"));
        env.insert("QT_QPA_PLATFORM", "xcb");
        // Its windows on the accessibility bus, where a test finds what to click.
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        m_editor.setProcessEnvironment(env);
        m_editor.setProcessChannelMode(QProcess::MergedChannels);
        m_editor.start(m_editorProgram, arguments);
        ASSERT_TRUE(m_editor.waitForStarted(10000));
    }
    // Waits until the window titled title is active and has the keyboard: keys sent from then
    // on reach it.
    bool waitForActiveWindow(const QString &title, int timeoutMs = 20000)
    {
        return QTest::qWaitFor(
            [&] {
                m_editorOutput += m_editor.readAll();
                return activeWindowTitle() == title && keyboardFocusIn(title);
            },
            timeoutMs);
    }
    bool waitForMark(const QString &mark, qsizetype count = 1, int timeoutMs = 15000)
    {
        return QTest::qWaitFor([&] { return marks().count(mark) >= count; }, timeoutMs);
    }
    // Presses a key until what it brings about has happened: a key sent while a new window does
    // not have the keyboard yet is lost. Only for keys that do no harm when pressed once more.
    bool pressUntil(KeySym sym, bool control, const std::function<bool()> &done)
    {
        for (int attempt = 0; attempt < 6; ++attempt) {
            press(sym, control);
            if (QTest::qWaitFor(done, 4000))
                return true;
        }
        return false;
    }
    // The main window's list (before the search field) with its first row selected: Down then
    // Up move the current row, which selects it.
    void selectFirstRow()
    {
        press(XK_f, true);
        press(XK_Tab, false, true);
        press(XK_Down);
        press(XK_Up);
    }
    // Control-Option-J leaves the mark "fired": pressed again while the engine is still arming it
    // after a reload of many objects.
    bool hotKeyFires()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            keyboard.combo(XK_j);
            if (QTest::qWaitFor([&] { return marks().contains("fired"); }, 5000))
                return true;
        }
        return false;
    }
    // A menu of the menu bar by its letter, with Alt.
    void openMenu(KeySym letter)
    {
        keyboard.key(XK_Alt_L, true);
        keyboard.key(letter, true);
        keyboard.key(letter, false);
        keyboard.key(XK_Alt_L, false);
        QTest::qWait(100);
    }
    // A key with Alt (a label's or button's letter), to the window that has the focus.
    void pressWithAlt(KeySym sym)
    {
        keyboard.key(XK_Alt_L, true);
        press(sym);
        keyboard.key(XK_Alt_L, false);
        QTest::qWait(200);
    }
    // The main window's first row (the list before the search field), Return: that shortcut's
    // window, titled with its name.
    void openFirstShortcut(const QString &name)
    {
        ASSERT_TRUE(waitForActiveWindow("Qova Editor")) << qPrintable(activeWindowTitle());
        press(XK_f, true);
        press(XK_Tab, false, true);
        press(XK_space, true);
        press(XK_Return);
        ASSERT_TRUE(waitForActiveWindow("Shortcut: " + name)) << qPrintable(activeWindowTitle());
    }
    // A key with Control (and Shift), to the window that has the focus.
    void press(KeySym sym, bool control = false, bool shift = false)
    {
        if (control)
            keyboard.key(XK_Control_L, true);
        if (shift)
            keyboard.key(XK_Shift_L, true);
        keyboard.key(sym, true);
        keyboard.key(sym, false);
        if (shift)
            keyboard.key(XK_Shift_L, false);
        if (control)
            keyboard.key(XK_Control_L, false);
        QTest::qWait(100);
    }
    // Text typed key by key, with Shift where the character is on the key's shifted level.
    void typeText(const QString &text)
    {
        Display *display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display);
        for (const QChar c : text) {
            const KeySym sym = c == u' ' ? XK_space : KeySym(c.unicode());
            const KeyCode code = XKeysymToKeycode(display, sym);
            ASSERT_NE(code, 0) << int(c.unicode());
            const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != sym;
            press(sym, false, shifted);
        }
        XCloseDisplay(display);
    }
    // A left click at (x, y) of the managed window titled title, through XTest.
    bool clickInWindow(const QString &title, int x, int y)
    {
        Display *display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        const QByteArray list
            = detail::windowProperty(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW);
        bool clicked = false;
        for (int at = 0; at + int(sizeof(Window)) <= list.size() && !clicked; at += int(sizeof(Window))) {
            const Window window = *reinterpret_cast<const Window *>(list.constData() + at);
            int rootX = 0, rootY = 0;
            Window child = 0;
            if (detail::windowTitle(display, window) != title
                || !XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child))
                continue;
            XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
            XTestFakeButtonEvent(display, 1, True, CurrentTime);
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
            XSync(display, False);
            clicked = true;
        }
        XCloseDisplay(display);
        QTest::qWait(100);
        return clicked;
    }
    // The width of the managed window titled title; 0 when none is.
    static int windowWidth(const QString &title)
    {
        Display *display = XOpenDisplay(nullptr);
        if (!display)
            return 0;
        const QByteArray list
            = detail::windowProperty(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW);
        int width = 0;
        for (int at = 0; at + int(sizeof(Window)) <= list.size() && !width; at += int(sizeof(Window))) {
            const Window window = *reinterpret_cast<const Window *>(list.constData() + at);
            XWindowAttributes attributes;
            if (detail::windowTitle(display, window) == title && XGetWindowAttributes(display, window, &attributes))
                width = attributes.width;
        }
        XCloseDisplay(display);
        return width;
    }
    // The report window's whole text, as the user copies it (select all, copy).
    QString copiedReportText()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->setText(QStringLiteral("nothing copied"));
        // Ours until the editor's copy takes it over.
        if (!QTest::qWaitFor([&] { return clipboard->ownsClipboard(); }, 5000))
            return {};
        press(XK_a, true);
        press(XK_c, true);
        QString text;
        (void)QTest::qWaitFor(
            [&] {
                text = clipboard->text();
                return text != QLatin1String("nothing copied");
            },
            5000);
        return text;
    }
    QString reportFileText() const
    {
        QString text;
        const QVariantMap days = PropertyList::readDictionaryFile(m_temp.path("config/Qova/Report.plist"));
        for (const QVariant &day : days)
            text += day.toString();
        return text;
    }
    static void saveScreenshot(const QString &name)
    {
        const QString folder = QStringLiteral(QOVA_BUILD_DIR "/test-output/editor_app");
        QDir().mkpath(folder);
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + name + ".png");
    }

    XTestKeyboard keyboard;
    QVariantMap m_prefs;
    QString m_editorProgram;
    QProcess m_editor;
    QProcess m_windowManager;
    QByteArray m_editorOutput;
    uint m_restartedEngine = 0;
};

// The editor's saved window state, as its next start reads it.
[[maybe_unused]] QVariantMap savedWindowState(const QString &configHome)
{
    ScopedEnv config("XDG_CONFIG_HOME", configHome.toUtf8());
    UserDefaults defaults(QStringLiteral("Qova Editor"));
    return defaults.objectForKey(QStringLiteral("WindowPref")).toMap();
}

[[maybe_unused]] QVariantList savedArray(const QString &folder, const char *file, const char *key)
{
    return PropertyList::readDictionaryFile(folder + "/" + file).value(QLatin1String(key)).toList();
}

} // namespace
