#pragma once

#include "ListsFixture.h"

#include "QVEDragSource.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

// Last: Xlib's macros collide with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qova::test {

// The lists on a private X server managed by openbox; the real keyboard decides copy or move.
class ListsOnScreenTest : public ListsTest
{
protected:
    void SetUp() override
    {
        ListsTest::SetUp();
        QVEDragSource::setModifiersFunction(nullptr);
        m_wm.setProgram(QStringLiteral("openbox"));
        m_wm.setArguments({QStringLiteral("--sm-disable")});
        m_wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_wm.start();
        ASSERT_TRUE(m_wm.waitForStarted(10000)) << "openbox is not installed";
        ASSERT_TRUE(QTest::qWaitFor(windowManagerRuns, 15000)) << "openbox did not start";
        // It has announced itself; it manages new windows once it has read its configuration.
        QTest::qWait(1000);
    }
    void TearDown() override
    {
        m_wm.kill();
        m_wm.waitForFinished(10000);
        ListsTest::TearDown();
    }
    static bool windowManagerRuns()
    {
        Display *display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                               &format, &count, &after, &data)
                == Success
            && count == 1;
        if (data)
            XFree(data);
        XCloseDisplay(display);
        return found;
    }
    // The whole screen, from the X server, into the test output.
    static void screenshot(const QString &name)
    {
        const QString folder = QStringLiteral(QOVA_BUILD_DIR "/test-output/editor_lists");
        QDir().mkpath(folder);
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + name + ".png");
    }

    QProcess m_wm;
};

} // namespace qova::test
