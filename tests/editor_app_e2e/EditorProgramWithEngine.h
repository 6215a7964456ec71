#pragma once

// The editor program and the real engine, both from one copy of the bundle, on a private X server
// with openbox and a private bus: the fixture that starts them and drives them by XTest keys, and
// reads back what they save. Screenshots from the X server go to the test output.
#include <Accessibility.h> // before Xlib's macros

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
#include <optional>

#include "../engine/XTestKeyboard.h" // last: Xlib's macros
#include "support/ActiveWindow.h"
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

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

// The pointer of the private X server, moved and clicked through XTest.
class XTestPointer
{
public:
    XTestPointer()
        : m_display(XOpenDisplay(nullptr))
    {
    }
    ~XTestPointer()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    XTestPointer(const XTestPointer &) = delete;
    XTestPointer &operator=(const XTestPointer &) = delete;

    void click(const QPoint &point, int count = 1)
    {
        XTestFakeMotionEvent(m_display, -1, point.x(), point.y(), CurrentTime);
        for (int i = 0; i < count; ++i) {
            XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
            XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        }
        XSync(m_display, False);
    }
    void doubleClick(const QPoint &point) { click(point, 2); }
    // A drag as a hand makes it: press, a few steps past the drag distance, then on to the
    // target in steps, each let through, and the release there.
    void drag(const QPoint &from, const QPoint &to)
    {
        moveTo(from);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XSync(m_display, False);
        QTest::qWait(100);
        constexpr int kSteps = 20;
        for (int step = 1; step <= kSteps; ++step) {
            moveTo(from + (to - from) * step / kSteps);
            QTest::qWait(30);
        }
        QTest::qWait(300);
        moveTo(to);
        QTest::qWait(200);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
    }

private:
    void moveTo(const QPoint &point)
    {
        XTestFakeMotionEvent(m_display, -1, point.x(), point.y(), CurrentTime);
        XSync(m_display, False);
    }

    Display *m_display;
};

// Where the shown element of that role and name of the program's windows (of the window of that
// title, when one is given) is on the screen.
[[maybe_unused]] std::optional<QRect> accessibleRect(
    qint64 pid, qova::AccessibleRole role, const QString &name, const QString &windowTitle = {})
{
    qova::Accessibility &a11y = *qova::Accessibility::current();
    for (const qova::AccessibleApplication &app : a11y.applications()) {
        if (app.pid != pid)
            continue;
        for (const qova::AccessibleRef &window : a11y.children(app.ref)) {
            if (!windowTitle.isEmpty() && a11y.name(window) != windowTitle)
                continue;
            for (const qova::AccessibleRef &element : a11y.descendants(window)) {
                if (a11y.role(element) != role || a11y.name(element) != name)
                    continue;
                const auto rect = a11y.extents(element);
                if (rect && !rect->isEmpty() && a11y.states(element).has(qova::AccessibleState::Showing))
                    return rect;
            }
        }
    }
    return std::nullopt;
}

class EditorProgramWithEngine : public EngineEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keyboard.isValid());
        EngineEndToEnd::SetUp();
        // Each case has its own session and accessibility bus: a connection an earlier case
        // made would ask a bus that is gone.
        qova::Accessibility::install(nullptr);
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
        readEditorOutput();
        for (QProcess *process : {&m_editor, &m_windowManager}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
        }
        if (HasFailure())
            std::cerr << "editor output:\n" << m_editorOutput.constData() << qPrintable(editorLog()) << std::endl;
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
    // Starts the editor, with extra on top of the test's environment; the command family's
    // editing half is in its bundle, so no alert of a missing plug-in comes first: its main
    // window does.
    void startEditor(const QStringList &arguments = {}, const QMap<QString, QString> &extra = {})
    {
        ASSERT_NO_FATAL_FAILURE(launchEditor(arguments, extra));
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return QDBusConnection::sessionBus().interface()->isServiceRegistered("org.qova.QovaEditor").value();
            },
            30000));
        ASSERT_TRUE(waitForActiveWindow("Qova Editor")) << qPrintable(activeWindowTitle());
        EXPECT_FALSE(windowShown("The plug-in CommandShortcut is missing."));
    }
    // The editor program started on the test's folders, nothing awaited.
    void launchEditor(const QStringList &arguments = {}, const QMap<QString, QString> &extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_temp.path("config"));
        env.insert("QOVA_LOCAL_DOMAIN_DIR", m_temp.path("local"));
        env.insert("QT_QPA_PLATFORM", "xcb");
        // Its windows on the accessibility bus, where a test finds what to click.
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            env.insert(it.key(), it.value());
        m_editor.setProcessEnvironment(env);
        m_editor.setProcessChannelMode(QProcess::MergedChannels);
        if (!m_editorLogFile.isEmpty())
            m_editor.setStandardOutputFile(m_editorLogFile);
        m_editor.start(m_editorProgram, arguments);
        ASSERT_TRUE(m_editor.waitForStarted(10000));
    }
    // Waits until the window titled title is active and has the keyboard: keys sent from then
    // on reach it.
    bool waitForActiveWindow(const QString &title, int timeoutMs = 20000)
    {
        return QTest::qWaitFor(
            [&] {
                readEditorOutput();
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
    // Answers the window titled title with key, brought to the front again until it has gone: a
    // key sent while it does not have the keyboard yet is lost. With a screenshot name, the
    // window is photographed before the key. True once it has gone.
    bool answerWindow(const QString &title, KeySym key, const QString &screenshot = {})
    {
        for (int attempt = 0; attempt < 6 && windowShown(title); ++attempt) {
            activateWindowTitled(title);
            if (QTest::qWaitFor([&] { return activeWindowTitle() == title && keyboardFocusIn(title); }, 3000)) {
                if (!screenshot.isEmpty())
                    saveScreenshot(screenshot);
                press(key);
            }
            (void)QTest::qWaitFor([&] { return !windowShown(title); }, 3000);
        }
        return !windowShown(title);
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
        int rootX = 0, rootY = 0;
        Window child = 0;
        const Window window = managedWindow(display, title);
        const bool clicked = window
            && XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
        if (clicked) {
            XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
            XTestFakeButtonEvent(display, 1, True, CurrentTime);
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
            XSync(display, False);
        }
        XCloseDisplay(display);
        QTest::qWait(100);
        return clicked;
    }
    // The managed window titled title (its client window); 0 when none is.
    static Window managedWindow(Display *display, const QString &title)
    {
        const QByteArray list
            = detail::windowProperty(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW);
        for (int at = 0; at + int(sizeof(Window)) <= list.size(); at += int(sizeof(Window))) {
            const Window window = *reinterpret_cast<const Window *>(list.constData() + at);
            if (detail::windowTitle(display, window) == title)
                return window;
        }
        return 0;
    }
    // Where the managed window titled title is on the screen: its client area in root
    // coordinates; empty when no such window is managed.
    static QRect windowGeometry(const QString &title)
    {
        Display *display = XOpenDisplay(nullptr);
        if (!display)
            return {};
        QRect found;
        XWindowAttributes attributes;
        int rootX = 0, rootY = 0;
        Window child = 0;
        if (const Window window = managedWindow(display, title); window
            && XGetWindowAttributes(display, window, &attributes)
            && XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY, &child))
            found = QRect(rootX, rootY, attributes.width, attributes.height);
        XCloseDisplay(display);
        return found;
    }
    // Moves and sizes the managed window titled title (its client area), as the user's drag of
    // its title bar and corner would; true once it is there.
    static bool moveWindow(const QString &title, const QRect &rect)
    {
        Display *display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        const Window window = managedWindow(display, title);
        if (window) {
            XMoveResizeWindow(display, window, rect.x(), rect.y(), uint(rect.width()), uint(rect.height()));
            XSync(display, False);
        }
        XCloseDisplay(display);
        return window && QTest::qWaitFor([&] { return windowGeometry(title).size() == rect.size(); }, 10000);
    }
    static int windowWidth(const QString &title) { return windowGeometry(title).width(); }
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

    // What the editor wrote so far, kept for the report of a failure (its pipe is read only when
    // its output does not go to a file).
    void readEditorOutput()
    {
        if (m_editor.isReadable())
            m_editorOutput += m_editor.readAll();
    }
    // What the editor wrote into m_editorLogFile, and the programs it started after it.
    QString editorLog() const
    {
        QFile log(m_editorLogFile);
        return !m_editorLogFile.isEmpty() && log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll())
                                                                           : QString();
    }

    XTestKeyboard keyboard;
    // When set before the editor starts, its output goes to this file rather than to a pipe: an
    // engine it starts writes there too, and lives on when the editor quits.
    QString m_editorLogFile;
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
