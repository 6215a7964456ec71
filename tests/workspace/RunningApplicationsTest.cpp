/*
 * Checks the list of running applications, which holds the owners of the windows that the window
 * manager lists, followed by programs noted as started. One helper makes windows and publishes the
 * list over an X connection of its own, and the other supplies real processes with names of their
 * own. Windows and processes must exist before the list is asked for, since the answer is worked
 * out from both. The last test takes the display away.
 */
#include "RunningApplications.h"
#include "ProcessTable.h"
#include "QtPrinters.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using qova::ProcessTable;
using qova::RunningApplications;
using qova::test::LogCapture;
using qova::test::ScopedEnv;
using qova::test::TempDir;

namespace {

// Plays the window manager's part on the private X server, which has none: makes windows
// for other programs and publishes the list of managed windows on the root window.
class FakeWindowManager
{
public:
    FakeWindowManager()
        : m_c(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~FakeWindowManager()
    {
        xcb_delete_property(m_c, m_root, atom("_NET_CLIENT_LIST"));
        xcb_disconnect(m_c);
    }
    bool ok() const { return !xcb_connection_has_error(m_c); }

    // A process ID of 0 leaves the window without an owner, and an empty machine name leaves that
    // property off. The window is never shown, as only its properties matter here.
    xcb_window_t window(qint64 pid = 0, const QByteArray &machine = {})
    {
        const xcb_window_t w = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            XCB_COPY_FROM_PARENT, 0, nullptr);
        if (pid > 0) {
            const quint32 value = quint32(pid);
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &value);
        }
        if (!machine.isEmpty())
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                quint32(machine.size()), machine.constData());
        xcb_flush(m_c);
        return w;
    }
    // Leaves the caller with an ID that no longer names a window, for testing a stale entry in the
    // list.
    void destroy(xcb_window_t w)
    {
        xcb_destroy_window(m_c, w);
        xcb_flush(m_c);
    }
    // Replaces the whole list, in the given order. The server handles the requests of one
    // connection in order, so the reply awaited at the end proves that the windows made earlier
    // through this object are in place as well.
    void publish(const QList<xcb_window_t> &windows)
    {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32,
            quint32(windows.size()), windows.constData());
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); // round trip: applied
    }

private:
    // Creates the atom if the server does not know it yet, and waits for the answer. The reply
    // belongs to the caller and must be freed; if there is none, the result is XCB_ATOM_NONE.
    xcb_atom_t atom(const char *name)
    {
        auto *reply = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }

    xcb_connection_t *m_c;
    xcb_window_t m_root = 0;
};

// Runs a copy of sleep under the given name, so that its path in the expected lists belongs to no
// other program. The program would end by itself after 60 seconds, but the destructor ends it
// sooner.
struct Sleeper
{
    Sleeper(const TempDir &dir, const QString &name)
    {
        const QString copy = dir.path(name);
        EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner);
        path = QFileInfo(copy).canonicalFilePath();
        process.start(copy, {QStringLiteral("60")});
        EXPECT_TRUE(process.waitForStarted());
    }
    ~Sleeper()
    {
        process.kill();
        process.waitForFinished();
    }
    qint64 pid() const { return process.processId(); }
    QString path;
    QProcess process;
};

// The published list has seven entries and gives three programs. The window without an owner and
// the destroyed one add nothing, and the second widget repeats this test program. The remote
// window names a process that does exist here, but its machine is another one, so the ID must not
// be looked up locally.
TEST(RunningApplications, WindowOwnersInTheWindowManagersOrderThenStartedProcesses)
{
    FakeWindowManager wm;
    ASSERT_TRUE(wm.ok());
    TempDir dir;
    const QString tag = QString::number(QCoreApplication::applicationPid());
    Sleeper other(dir, QStringLiteral("qova-other-") + tag);
    Sleeper remote(dir, QStringLiteral("qova-remote-") + tag);
    Sleeper started(dir, QStringLiteral("qova-started-") + tag);
    Sleeper listedAndStarted(dir, QStringLiteral("qova-both-") + tag);

    // Our own top-level windows: Qt marks them with this process's ID.
    QWidget first;
    QWidget second;
    first.show();
    second.show();
    // Qt talks to the server over a connection of its own, so its requests are not ordered with
    // those of the helper. Waiting makes sure that both windows exist before their IDs are
    // published.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));

    const xcb_window_t gone = wm.window(other.pid());
    wm.destroy(gone);
    wm.publish({wm.window(other.pid()), xcb_window_t(first.winId()), wm.window(), gone,
        wm.window(remote.pid(), "elsewhere.example.org"), xcb_window_t(second.winId()),
        wm.window(listedAndStarted.pid())});

    RunningApplications applications(ProcessTable::system());
    // This one has no window and comes last. The next has a window as well, so it must appear
    // once, at its window's place.
    applications.noteStartedProcess(started.pid());
    applications.noteStartedProcess(listedAndStarted.pid());
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    EXPECT_EQ(
        applications.launchedAppPathArray(), (QStringList {other.path, self, listedAndStarted.path, started.path}));

    // Nothing tells the object that the process has ended; the next call has to find that out by
    // itself.
    started.process.kill();
    ASSERT_TRUE(started.process.waitForFinished());
    EXPECT_EQ(applications.launchedAppPathArray(), (QStringList {other.path, self, listedAndStarted.path}));
}

TEST(RunningApplications, NoDisplayGivesAnEmptyListAndALogLine)
{
    // Made before DISPLAY is changed, so the test passes only if the display is looked up at each
    // call. No process is noted, so the list has nothing else to show.
    RunningApplications applications(ProcessTable::system());
    for (const QByteArray &display : {QByteArray(), QByteArray(":987")}) {
        SCOPED_TRACE(display.toStdString());
        ScopedEnv env("DISPLAY", display);
        // A new capture for each round, so that a line logged for the first display cannot satisfy
        // the check for the second.
        LogCapture log;
        EXPECT_TRUE(applications.launchedAppPathArray().isEmpty());
        EXPECT_TRUE(log.contains(QStringLiteral("launchedAppPathArray"))) << log.lines().join('\n').toStdString();
    }
}

} // namespace
