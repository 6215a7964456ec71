// The test double engine tests drive the watcher with: the same announcements as from a real
// desktop, without a display.
#include "testing/FakeApplicationSource.h"
#include "ApplicationWatcher.h"
#include "testing/FakeProcessTable.h"

#include <gtest/gtest.h>

using qova::ApplicationWatcher;
using qova::testing::FakeApplicationSource;
using qova::testing::FakeProcessTable;

namespace {

// The watcher runs on a fake window source and a fake process table, with each announcement
// appended to events as text. PIDs 101 and 102 share one executable path, so their windows count
// as one application, while PID 100 is set as the watcher's own process.
struct FakeDesktop : ::testing::Test
{
    FakeDesktop()
    {
        table.add(100, QStringLiteral("/opt/Qova/Qova"));
        table.add(101, QStringLiteral("/usr/bin/editor"));
        table.add(102, QStringLiteral("/usr/bin/editor"));
        table.add(103, QStringLiteral("/usr/bin/viewer"));
        table.add(104, QString()); // another user's process: its executable cannot be read
        watcher.setOwnProcessId(100);
        QObject::connect(&watcher, &ApplicationWatcher::applicationLaunched, &watcher,
            [this](const QString &path) { events.append(QStringLiteral("launched ") + path); });
        QObject::connect(&watcher, &ApplicationWatcher::applicationTerminated, &watcher,
            [this](const QString &path) { events.append(QStringLiteral("terminated ") + path); });
        QObject::connect(&watcher, &ApplicationWatcher::frontApplicationChanged, &watcher,
            [this](const QString &previous, const QString &now) {
                events.append(QStringLiteral("front ") + previous + QStringLiteral(" -> ") + now);
            });
    }
    // Leaves the list empty, so each check sees just what was announced since the previous one.
    QStringList takeEvents() { return std::exchange(events, {}); }

    // The table and the source stand before watcher because it is constructed from both; members
    // are destroyed in reverse order, so they also outlive it.
    FakeProcessTable table;
    FakeApplicationSource source;
    ApplicationWatcher watcher {source, table};
    QStringList events;
};

TEST_F(FakeDesktop, AnnouncesAsTheDesktopChanges)
{
    ASSERT_TRUE(watcher.start());
    const quint32 e1 = source.addWindow(101);
    const quint32 e2 = source.addWindow(102);
    const quint32 own = source.addWindow(100);
    source.setActiveWindow(e2);
    // No event loop runs before this check, so the announcements have to arrive during the calls
    // themselves. Three windows give one launch: e2 has the same path as e1, and own belongs to
    // PID 100. The empty previous application leaves two spaces after "front".
    EXPECT_EQ(takeEvents(), (QStringList {"launched /usr/bin/editor", "front  -> /usr/bin/editor"}));

    watcher.noteStartedProcess(103);
    source.setActiveWindow(own);
    // PID 103 has no window here, so noting it is enough for a launch. Bringing the watcher's own
    // window to the front adds no event.
    EXPECT_EQ(takeEvents(), QStringList {"launched /usr/bin/viewer"});

    // A process whose executable cannot be read: the last process still, with no announcement.
    const quint32 foreign = source.addWindow(104);
    source.setActiveWindow(foreign);
    EXPECT_TRUE(takeEvents().isEmpty());
    EXPECT_EQ(watcher.lastProcess(), 104);
    EXPECT_EQ(watcher.frontApplication(), QStringLiteral("/usr/bin/editor"));

    source.setFollowsActivationRequests(true);
    source.setActiveWindow(e1);
    source.setActiveWindow(own);
    ASSERT_TRUE(watcher.activateLastApplication());
    ASSERT_EQ(source.activationRequests().size(), 1);
    // e1 was active after e2, so the editor's most recently active window is the one requested,
    // with own passed as the current window.
    EXPECT_EQ(source.activationRequests()[0].window, e1);
    EXPECT_EQ(source.activationRequests()[0].currentWindow, own);

    source.quitProcess(101);
    source.endProcess(103);
    // PID 102 still has e2, so the editor keeps running without 101, while the viewer, having no
    // window, ends with its process. The list also covers the activations above, none of which
    // changed the front application.
    EXPECT_EQ(takeEvents(), QStringList {"terminated /usr/bin/viewer"});
    source.removeWindow(e2);
    // The application in front quit: none is in front.
    EXPECT_EQ(takeEvents(), (QStringList {"terminated /usr/bin/editor", "front /usr/bin/editor -> "}));
}

TEST_F(FakeDesktop, UnavailableDesktopAnnouncesNothing)
{
    source.setUnavailable(QStringLiteral("no display"));
    EXPECT_FALSE(watcher.start());
    // The window is added and activated after the failed start, and the running list has to stay
    // empty too.
    source.setActiveWindow(source.addWindow(101));
    EXPECT_TRUE(takeEvents().isEmpty());
    EXPECT_TRUE(watcher.runningApplications().isEmpty());
}

} // namespace
