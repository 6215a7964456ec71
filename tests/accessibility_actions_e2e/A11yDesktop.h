#pragma once

// The desktop of the program-level tests: openbox on the private X server, the Qt fixture
// application publishing its tree on the accessibility bus of the private session bus, and the
// pointer and keys driven through XTest.
#include <Accessibility.h>
#include <x11/X11InputPoster.h>
#include <x11/X11WindowTitles.h>

#include <QDir>

#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <algorithm>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "support/ActiveWindow.h"

namespace qova::test {

class A11yDesktop
{
public:
    static A11yDesktop &shared()
    {
        static A11yDesktop desktop;
        return desktop;
    }
    bool ready() const { return m_ready; }
    QString why() const { return m_why; }
    qint64 fixturePid() const { return m_fixture.processId(); }
    qint64 thunarPid() const { return m_thunar.processId(); }
    Accessibility &a11y() { return *Accessibility::current(); }

    AccessibleApplication application(qint64 pid)
    {
        for (const AccessibleApplication &application : a11y().applications()) {
            if (application.pid == pid)
                return application;
        }
        return {};
    }
    AccessibleApplication fixture() { return application(fixturePid()); }
    // The fixture's (or another application's) shown element of that role and name, found by a
    // walk of its windows.
    AccessibleRef find(AccessibleRole role, const QString &name, qint64 pid = 0)
    {
        const AccessibleRef app = application(pid ? pid : fixturePid()).ref;
        for (const AccessibleRef &window : a11y().children(app)) {
            for (const AccessibleRef &e : a11y().descendants(window)) {
                if (a11y().role(e) == role && a11y().name(e) == name)
                    return e;
            }
        }
        return {};
    }
    bool fixtureInFront() { return inFront(fixturePid()); }
    bool inFront(qint64 pid)
    {
        // Asked again until it is in front: a window manager still starting may miss a request.
        return QTest::qWaitFor(
            [&] {
                const auto active = m_windows.activeWindow();
                if (active && active->pid == pid)
                    return true;
                a11y().activateApplication(pid);
                return false;
            },
            20000);
    }
    // Thunar (GTK 3) showing a folder, started at the first need.
    bool startThunar()
    {
        if (m_thunar.state() == QProcess::Running)
            return true;
        m_thunar.setProgram(QStringLiteral("thunar"));
        m_thunar.setArguments({QDir::homePath()});
        m_thunar.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_thunar.start();
        return m_thunar.waitForStarted(10000)
            && QTest::qWaitFor([&] { return !find(AccessibleRole::MenuBar, QString(), thunarPid()).isNull(); }, 60000);
    }
    // The shown extents' centre of the element of that role and name, once it is shown.
    std::optional<QPoint> centreOf(AccessibleRole role, const QString &name, qint64 pid = 0)
    {
        std::optional<QPoint> centre;
        // Only waits: no centre is the answer when it never shows.
        (void)QTest::qWaitFor(
            [&] {
                const AccessibleRef e = find(role, name, pid);
                const auto rect = a11y().extents(e);
                if (e.isNull() || !rect || rect->isEmpty() || !a11y().states(e).has(AccessibleState::Showing))
                    return false;
                centre = rect->center();
                return true;
            },
            10000);
        return centre;
    }

    void moveTo(const QPoint &point) { m_poster.movePointer(point); }
    void click(const QPoint &point)
    {
        moveTo(point);
        m_poster.postButton(1, true);
        m_poster.postButton(1, false);
    }
    void key(KeySym sym, bool down)
    {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, sym), down ? True : False, CurrentTime);
        XSync(m_display, False);
    }
    void tap(KeySym sym)
    {
        key(sym, true);
        key(sym, false);
    }
    void screenshot(const QString &name) const
    {
        const QString folder = QDir::current().absoluteFilePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        if (QScreen *screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(folder + QStringLiteral("/accessibility-actions-%1.png").arg(name));
    }

private:
    A11yDesktop()
        : m_display(XOpenDisplay(nullptr))
    {
        m_wm.setProgram(QStringLiteral("openbox"));
        m_wm.setArguments({QStringLiteral("--sm-disable")});
        m_wm.start();
        if (!m_wm.waitForStarted(10000)) {
            m_why = QStringLiteral("openbox did not start");
            return;
        }
        // The fixture's window would stay unmapped if openbox, still starting, lost its request.
        if (!windowManagerManagesWindows()) {
            m_why = QStringLiteral("openbox never managed a window");
            return;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_fixture.setProcessEnvironment(env);
        m_fixture.setProgram(QStringLiteral(QOVA_A11Y_FIXTURE));
        m_fixture.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_fixture.start();
        if (!m_fixture.waitForStarted(10000)) {
            m_why = QStringLiteral("the fixture application did not start");
            return;
        }
        m_ready
            = QTest::qWaitFor([&] { return !find(AccessibleRole::CheckBox, QStringLiteral("Tick")).isNull(); }, 60000);
        if (!m_ready)
            m_why = QStringLiteral("the fixture's check box never showed on the accessibility bus");
    }
    ~A11yDesktop()
    {
        for (QProcess *process : {&m_thunar, &m_fixture, &m_wm}) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished(5000);
        }
        if (m_display)
            XCloseDisplay(m_display);
    }

    Display *m_display;
    QProcess m_wm;
    QProcess m_fixture;
    QProcess m_thunar;
    X11WindowTitles m_windows;
    X11InputPoster m_poster;
    bool m_ready = false;
    QString m_why;
};

} // namespace qova::test
