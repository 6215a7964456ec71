#pragma once

// The editor program from a copy of its bundle, on the private X server and the accessibility bus
// of the private session bus, driven as a user drives it: its windows and controls are found by
// their titles and accessible names, clicked and typed into through XTest. Include after Qt's
// headers (Xlib's macros).
#include <Accessibility.h>

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <functional>
#include <iostream>
#include <optional>

#include "support/EditorBundleCopy.h"

#include "support/ActiveWindow.h" // last: Xlib's macros
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace qova::test {

class ShippedEditor
{
public:
    ShippedEditor()
        : m_display(XOpenDisplay(nullptr))
    {
    }
    ~ShippedEditor()
    {
        // Ended as a session's end ends it, so that it leaves the accessibility bus in order: an
        // editor started after one that was killed while watching menus never showed on the bus.
        if (m_editor.state() != QProcess::NotRunning) {
            m_editor.terminate();
            if (!m_editor.waitForFinished(15000))
                m_editor.kill();
            m_editor.waitForFinished(10000);
        }
        if (m_display)
            XCloseDisplay(m_display);
    }
    ShippedEditor(const ShippedEditor &) = delete;
    ShippedEditor &operator=(const ShippedEditor &) = delete;

    // Copies the bundle under root with every plug-in of the built editor's bundle and starts the
    // program on the configuration folder configHome, with the variables of extra set too; true
    // once its main window is in front.
    bool start(const QString &engineBundle, const QString &editorBundle, const QString &root, const QString &configHome,
        const QProcessEnvironment &extra = {})
    {
        QStringList plugIns;
        const QDir built(editorBundle + QStringLiteral("/Contents/PlugIns"));
        for (const QString &name : built.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            plugIns << built.absoluteFilePath(name);
        const QString program = makeEditorBundleCopy(engineBundle, root + QStringLiteral("/bundle"), plugIns);
        if (program.isEmpty() || !m_display)
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        env.insert(QStringLiteral("QOVA_LOCAL_DOMAIN_DIR"), root + QStringLiteral("/local"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.insert(extra);
        m_editor.setProcessEnvironment(env);
        m_editor.setProcessChannelMode(QProcess::MergedChannels);
        m_editor.start(program, {});
        m_program = program;
        return m_editor.waitForStarted(10000) && !window(QStringLiteral("Qova Editor"), 60000).isNull()
            && QTest::qWaitFor([] { return activeWindowTitle() == QLatin1String("Qova Editor"); }, 20000);
    }
    // Starts the program again with files, as a file manager opens them with it: the second
    // start hands them to the running one and ends; true once it ended so.
    bool handOver(const QStringList &files)
    {
        QProcess second;
        second.setProcessEnvironment(m_editor.processEnvironment());
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(m_program, files);
        const bool ended = second.waitForFinished(60000);
        if (!ended || second.exitStatus() != QProcess::NormalExit || second.exitCode() != 0) {
            std::cerr << "the second start did not hand its files over:\n" << second.readAll().constData() << std::endl;
            return false;
        }
        return true;
    }
    qint64 pid() const { return m_editor.processId(); }
    QByteArray output() { return m_editor.readAll(); }

    Accessibility &a11y() { return *Accessibility::current(); }
    AccessibleRef application()
    {
        for (const AccessibleApplication &app : a11y().applications()) {
            if (app.pid == pid())
                return app.ref;
        }
        return {};
    }
    // The program's shown window of that title (or beginning so, for a title ending in "…"), once
    // it shows.
    AccessibleRef window(const QString &title, int timeoutMs = 20000)
    {
        AccessibleRef found;
        const bool prefix = title.endsWith(u'…');
        const QString start = prefix ? title.chopped(1) : title;
        (void)QTest::qWaitFor(
            [&] {
                for (const AccessibleRef &w : a11y().children(application())) {
                    const QString shown = a11y().name(w);
                    if ((prefix ? shown.startsWith(start) : shown == title)
                        && a11y().states(w).has(AccessibleState::Showing)) {
                        found = w;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }
    // Every shown window of the program with its elements' roles and names, for a failure's report.
    QString describe()
    {
        QString text = QStringLiteral("program %1; on the bus:").arg(pid());
        for (const AccessibleApplication &app : a11y().applications())
            text += QStringLiteral(" %1 (%2)").arg(app.name).arg(app.pid);
        text += u'\n';
        for (const AccessibleRef &w : a11y().children(application())) {
            text += QStringLiteral("window \"%1\"\n").arg(a11y().name(w));
            for (const AccessibleRef &e : a11y().descendants(w)) {
                if (a11y().states(e).has(AccessibleState::Showing))
                    text += QStringLiteral("  %1 \"%2\"\n").arg(int(a11y().role(e))).arg(a11y().name(e));
            }
        }
        return text;
    }
    // The roles a row's cell may have, by the kind of list (the program's own lists publish theirs
    // with a role the layer does not tell apart).
    static QList<AccessibleRole> itemRoles()
    {
        return {AccessibleRole::TableCell, AccessibleRole::TreeItem, AccessibleRole::ListItem, AccessibleRole::Other};
    }
    // The shown element of one of the roles whose name is name (or holds it, with contains) in the
    // window.
    AccessibleRef find(
        const QString &title, const QList<AccessibleRole> &roles, const QString &name, bool contains = false)
    {
        const AccessibleRef in = window(title, 0);
        for (const AccessibleRef &e : a11y().descendants(in)) {
            const QString shown = a11y().name(e);
            if (roles.contains(a11y().role(e)) && (contains ? shown.contains(name) : shown == name)
                && a11y().states(e).has(AccessibleState::Showing))
                return e;
        }
        return {};
    }
    AccessibleRef find(const QString &title, AccessibleRole role, const QString &name, bool contains = false)
    {
        return find(title, QList<AccessibleRole> {role}, name, contains);
    }
    // The shown element of one of the roles and of that name in any window of the program (menus
    // pop up in windows of their own).
    AccessibleRef findAnywhere(const QList<AccessibleRole> &roles, const QString &name)
    {
        for (const AccessibleRef &w : a11y().children(application())) {
            for (const AccessibleRef &e : a11y().descendants(w)) {
                if (roles.contains(a11y().role(e)) && a11y().name(e) == name
                    && a11y().states(e).has(AccessibleState::Showing))
                    return e;
            }
        }
        return {};
    }
    // Where the element shows on the screen, once it shows.
    std::optional<QRect> extentsWhenShown(const std::function<AccessibleRef()> &element, int timeoutMs = 15000)
    {
        std::optional<QRect> rect;
        if (!QTest::qWaitFor(
                [&] {
                    rect = a11y().extents(element());
                    return rect && !rect->isEmpty();
                },
                timeoutMs))
            return std::nullopt;
        return rect;
    }
    // Clicks the element of that name in whichever window of the program shows it.
    bool clickAnywhere(const QList<AccessibleRole> &roles, const QString &name)
    {
        const auto rect = extentsWhenShown([&] { return findAnywhere(roles, name); });
        if (!rect)
            return false;
        clickAt(rect->center());
        return true;
    }
    void clickAt(const QPoint &point, int clicks = 1)
    {
        moveTo(point);
        for (int i = 0; i < clicks; ++i) {
            XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
            XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        }
        XSync(m_display, False);
    }
    // The left button pressed on from, the pointer moved in steps to to, the button released there:
    // a drag as the toolkit sees one (it begins once the pointer has left its threshold with the
    // button down, and drops where the last motion was).
    void drag(const QPoint &from, const QPoint &to)
    {
        moveTo(from);
        QTest::qWait(100);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XSync(m_display, False);
        constexpr int kSteps = 24;
        for (int i = 1; i <= kSteps; ++i) {
            QTest::qWait(30);
            moveTo(from + (to - from) * i / kSteps);
        }
        // Another motion over the target: the drop goes where the last position reply pointed.
        QTest::qWait(200);
        moveTo(to + QPoint(2, 2));
        QTest::qWait(300);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
    }
    // Types plain text (letters, digits and spaces) through XTest.
    void type(const QString &text)
    {
        for (const QChar c : text) {
            const KeySym sym = c == u' ' ? KeySym(XK_space) : KeySym(c.toLower().unicode());
            if (c.isUpper())
                tap(sym, {XK_Shift_L});
            else
                tap(sym);
        }
    }
    bool click(const QString &title, AccessibleRole role, const QString &name, int clicks = 1)
    {
        return click(title, QList<AccessibleRole> {role}, name, clicks);
    }
    // Waits for the element, then clicks its centre (twice for a double click).
    bool click(const QString &title, const QList<AccessibleRole> &roles, const QString &name, int clicks = 1)
    {
        const auto rect = extentsWhenShown([&] { return find(title, roles, name); });
        if (!rect)
            return false;
        clickAt(rect->center(), clicks);
        return true;
    }
    // Clicks the element until done() holds: a click may miss a window the window manager is still
    // placing. Only for clicks that do no harm when repeated before done() holds.
    bool clickUntil(const QString &title, const QList<AccessibleRole> &roles, const QString &name,
        const std::function<bool()> &done, int clicks = 1)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (done())
                return true;
            if (!click(title, roles, name, clicks))
                return done();
            if (QTest::qWaitFor(done, 4000))
                return true;
        }
        return false;
    }
    bool clickUntil(const QString &title, AccessibleRole role, const QString &name, const std::function<bool()> &done)
    {
        return clickUntil(title, QList<AccessibleRole> {role}, name, done);
    }
    // Whether the program shows a window of that title (or beginning so, ending in "…").
    bool shows(const QString &title) { return !window(title, 0).isNull(); }
    void moveTo(const QPoint &point)
    {
        XTestFakeMotionEvent(m_display, -1, point.x(), point.y(), CurrentTime);
        XSync(m_display, False);
    }
    void key(KeySym sym, bool down)
    {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, sym), down ? True : False, CurrentTime);
        XSync(m_display, False);
    }
    void tap(KeySym sym, std::initializer_list<KeySym> held = {})
    {
        for (KeySym modifier : held)
            key(modifier, true);
        key(sym, true);
        key(sym, false);
        for (auto it = std::rbegin(held); it != std::rend(held); ++it)
            key(*it, false);
    }
    // Holds Ctrl until the editor's hint for picking a place on the screen has gone (the editor
    // reads the held keys from time to time).
    bool pickWithCtrl(int timeoutMs = 15000)
    {
        key(XK_Control_L, true);
        const bool taken
            = QTest::qWaitFor([&] { return window(QStringLiteral("Point at the Place"), 0).isNull(); }, timeoutMs);
        key(XK_Control_L, false);
        return taken;
    }
    QSize screenSize() const
    {
        return {DisplayWidth(m_display, DefaultScreen(m_display)), DisplayHeight(m_display, DefaultScreen(m_display))};
    }
    // The whole X screen, into screenshots/<name>.png of the test's folder.
    static void screenshot(const QString &name)
    {
        // Drawn first: a window may be asked about before its first paint.
        QTest::qWait(300);
        const QString folder = QDir::current().absoluteFilePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        if (QScreen *screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(folder + QStringLiteral("/%1.png").arg(name));
    }

private:
    Display *m_display;
    QProcess m_editor;
    QString m_program;
};

} // namespace qova::test
