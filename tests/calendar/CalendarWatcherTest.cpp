// The calendar watcher on temporary folders: which changes are events, tasks or calendars.
#include "CalendarFixtures.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <CalendarItems.h>
#include <CalendarWatcher.h>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace qova;
using namespace qova::test;

namespace {

class CalendarChanges : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(writeItem(evolution("calendar/system/calendar.ics"), vcalendar(vevent("e1", "Standup"))));
        ASSERT_TRUE(writeItem(evolution("tasks/system/tasks.ics"), vcalendar(vtodo("t1", "Taxes"))));
        QDir().mkpath(m_temp.path("vdir/work"));
        m_watcher = std::make_unique<CalendarWatcher>(m_temp.path("data/evolution"), QStringList {m_temp.path("vdir")});
        m_calendars = std::make_unique<QSignalSpy>(m_watcher.get(), &CalendarWatcher::calendarsChanged);
        m_tasks = std::make_unique<QSignalSpy>(m_watcher.get(), &CalendarWatcher::tasksChanged);
        m_events = std::make_unique<QSignalSpy>(m_watcher.get(), &CalendarWatcher::eventsChanged);
    }
    QString evolution(const QString &relative) const { return m_temp.path("data/evolution/" + relative); }
    // Waits for the one expected kind of change, then makes sure no other came with it.
    void expectOnly(QSignalSpy &spy, int count)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return spy.size() >= count; }, 10000));
        QTest::qWait(CalendarWatcher::kSettleMsec * 3);
        EXPECT_EQ(spy.size(), count);
        EXPECT_EQ(m_calendars->size() + m_tasks->size() + m_events->size(), m_total + 1)
            << m_calendars->size() << " " << m_tasks->size() << " " << m_events->size();
        m_total = m_calendars->size() + m_tasks->size() + m_events->size();
    }

    TempDir m_temp;
    std::unique_ptr<CalendarWatcher> m_watcher;
    std::unique_ptr<QSignalSpy> m_calendars, m_tasks, m_events;
    int m_total = 0;
};

TEST_F(CalendarChanges, EventsTasksAndCalendarsToldApart)
{
    EXPECT_EQ(m_watcher->calendars().size(), 3);
    ASSERT_TRUE(writeItem(m_temp.path("vdir/work/meeting.ics"), vcalendar(vevent("e2", "Meeting"))));
    expectOnly(*m_events, 1);
    ASSERT_TRUE(writeItem(m_temp.path("vdir/work/todo.ics"), vcalendar(vtodo("t2", "Call back"))));
    expectOnly(*m_tasks, 1);
    ASSERT_TRUE(QDir().mkpath(m_temp.path("vdir/home")));
    expectOnly(*m_calendars, 1);
    // Evolution rewrites its single file in place: a task added there is a task change.
    {
        QFile file(evolution("tasks/system/tasks.ics"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(vcalendar(vtodo("t1", "Taxes") + vtodo("t3", "Renew passport")));
    }
    expectOnly(*m_tasks, 2);
    // An event removed is an event change; a calendar folder removed a calendar change.
    ASSERT_TRUE(QFile::remove(m_temp.path("vdir/work/meeting.ics")));
    expectOnly(*m_events, 2);
    ASSERT_TRUE(QDir(evolution("calendar/system")).removeRecursively());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_calendars->size() == 2 && m_events->size() == 3; }, 10000));
}

TEST_F(CalendarChanges, DamagedItemIsLoggedAndChangesNothing)
{
    ASSERT_TRUE(writeItem(m_temp.path("vdir/work/broken.ics"), "BEGIN:VCALENDAR\r\nthis is not"));
    ASSERT_TRUE(writeItem(m_temp.path("vdir/work/notes.txt"), vcalendar(vevent("e9", "Ignored"))));
    QTest::qWait(CalendarWatcher::kSettleMsec * 4);
    EXPECT_EQ(m_events->size() + m_tasks->size() + m_calendars->size(), 0);
    // And the watcher still works.
    ASSERT_TRUE(writeItem(m_temp.path("vdir/work/ok.ics"), vcalendar(vevent("e3", "Lunch"))));
    expectOnly(*m_events, 1);
}

// A user who opens the calendar for the first time after logging in: nothing of Evolution's
// folders exists at start (not even their parents), nor the vdir folder set up for a sync tool.
TEST(CalendarLater, FoldersMadeAfterStartAndRenamedCalendarsAreFollowed)
{
    TempDir temp;
    const QString evolution = temp.path("late/data/evolution");
    const QString sources = temp.path("late/config/evolution/sources");
    const QString vdir = temp.path("late/vdir");
    LogCapture log;
    CalendarWatcher watcher(evolution, {vdir}, sources);
    EXPECT_TRUE(log.contains("vdir folder " + vdir + " does not exist")) << qPrintable(log.lines().join('\n'));
    EXPECT_TRUE(watcher.calendars().isEmpty());
    QSignalSpy calendars(&watcher, &CalendarWatcher::calendarsChanged);
    QSignalSpy events(&watcher, &CalendarWatcher::eventsChanged);
    const auto waitFor = [](QSignalSpy &spy, int count) {
        return QTest::qWaitFor([&] { return spy.size() >= count; }, 10000);
    };
    const auto writeSource = [&](const QString &name) {
        return writeItem(sources + "/personal.source",
            QStringLiteral("[Data Source]\nDisplayName=%1\nEnabled=true\n\n[Calendar]\nBackendName=local\n")
                .arg(name)
                .toUtf8());
    };

    ASSERT_TRUE(writeItem(evolution + "/calendar/personal/calendar.ics", vcalendar(vevent("e1", "Dentist"))));
    ASSERT_TRUE(writeSource("Personal"));
    ASSERT_TRUE(waitFor(calendars, 1));
    ASSERT_TRUE(waitFor(events, 1));
    EXPECT_EQ(watcher.calendars(), QStringList {evolution + "/calendar/personal"});
    // A new event in the calendar made after start.
    ASSERT_TRUE(writeItem(
        evolution + "/calendar/personal/calendar.ics", vcalendar(vevent("e1", "Dentist") + vevent("e2", "Lunch"))));
    ASSERT_TRUE(waitFor(events, 2));

    // Renamed in Evolution: its source's display name changes.
    const int before = int(calendars.size());
    ASSERT_TRUE(writeSource("Private"));
    ASSERT_TRUE(waitFor(calendars, before + 1));

    // The vdir folder appears with a collection; the collection is renamed.
    ASSERT_TRUE(writeItem(vdir + "/work/displayname", "Work"));
    ASSERT_TRUE(writeItem(vdir + "/work/meeting.ics", vcalendar(vevent("e3", "Meeting"))));
    ASSERT_TRUE(waitFor(events, 3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.calendars().size() == 2; }, 10000));
    const int beforeRename = int(calendars.size());
    ASSERT_TRUE(writeItem(vdir + "/work/displayname", "Office"));
    ASSERT_TRUE(waitFor(calendars, beforeRename + 1));
    QTest::qWait(CalendarWatcher::kSettleMsec * 3);
    EXPECT_EQ(events.size(), 3) << "a name is not an event";
}

TEST(CalendarItems, DigestsByKind)
{
    const auto both = CalendarItemDigest::fromICalendar(vcalendar(vevent("a", "x") + vtodo("b", "y")));
    EXPECT_FALSE(both.events.isEmpty());
    EXPECT_FALSE(both.tasks.isEmpty());
    const auto changed = CalendarItemDigest::fromICalendar(vcalendar(vevent("a", "x2") + vtodo("b", "y")));
    EXPECT_NE(changed.events, both.events);
    EXPECT_EQ(changed.tasks, both.tasks);
    QString error;
    const auto none = CalendarItemDigest::fromICalendar("", &error);
    EXPECT_TRUE(none.events.isEmpty() && none.tasks.isEmpty());
}

} // namespace
