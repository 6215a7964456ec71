// Calendar launchers end to end: the engine started from (a copy of) its bundle watches the
// test's Evolution data and vdir folders; calendar launchers run command shortcuts that leave
// marks in a file.
#include "../engine/EngineEndToEnd.h"
#include "CalendarFixtures.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace qova;
using namespace qova::test;

namespace {

// Adds what the calendar tests share to the engine fixture: commands that leave a mark, and a wait
// on those marks. The marks are read back as a list, so they show which launchers ran and in what
// order.
class CalendarEndToEnd : public EngineEndToEnd
{
protected:
    QVariantMap command(const QString &mark) const
    {
        return EngineObjects::command(EngineObjects::markCommand(mark, m_marks));
    }
    // Compares the whole list, so a surplus or misplaced mark makes the wait fail after 10
    // seconds. It returns at the first match and does not see marks that arrive later.
    bool waitForMarks(const QStringList &expected) const
    {
        return QTest::qWaitFor([&] { return marks() == expected; }, 10000);
    }
};

TEST_F(CalendarEndToEnd, EventsTasksAndCalendarsRunTheFirstMatchingLauncher)
{
    // The empty calendar here and the vdir collection below exist before the engine starts, so
    // writing into them later counts as new events or tasks and not as a new calendar.
    ASSERT_TRUE(writeItem(m_temp.path("data/evolution/calendar/system/calendar.ics"), vcalendar({})));
    QDir().mkpath(m_temp.path("vdir/work"));
    m_temp.writeFile("config/qova-defaults/Qova.conf",
        QStringLiteral("[General]\ndebugTraceAppEng=true\ndebugTraceMgrEng=true\ncalendarVdirFolders=%1\n")
            .arg(m_temp.path("vdir"))
            .toUtf8());

    EngineObjects objects;
    // Each entry holds the id, the kind of change and the mark. Launchers 1 and 4 both wait for
    // kind 2, so one event matches two of them and only the first may run.
    const QList<std::tuple<quint32, int, QString>> triggers
        = {{1, 2, "events"}, {2, 1, "tasks"}, {3, 0, "calendars"}, {4, 2, "events again"}};
    // The shared id ties each shortcut to its launcher.
    for (const auto &[id, event, mark] : triggers) {
        objects.launcher(6, {{"launchercalendartype", event}}, id);
        objects.shortcut(mark, {command(mark)}, {{id, true}}, {0}, id, 10.0);
    }
    writeObjects(objects);
    startEngine({{"XDG_DATA_HOME", m_temp.path("data")}});
    // A fatal failure inside a called function returns only from that function, so the test has to
    // ask for it and stop here itself.
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(writeItem(m_temp.path("vdir/work/meeting.ics"), vcalendar(vevent("e1", "Meeting"))));
    ASSERT_TRUE(waitForMarks({"events"})) << qPrintable(marks().join(','));
    ASSERT_TRUE(writeItem(m_temp.path("vdir/work/todo.ics"), vcalendar(vtodo("t1", "Call back"))));
    ASSERT_TRUE(waitForMarks({"events", "tasks"})) << qPrintable(marks().join(','));
    // An empty folder is enough to count as a new calendar.
    ASSERT_TRUE(QDir().mkpath(m_temp.path("data/evolution/calendar/birthdays")));
    ASSERT_TRUE(waitForMarks({"events", "tasks", "calendars"})) << qPrintable(marks().join(','));
    ASSERT_TRUE(
        writeItem(m_temp.path("data/evolution/calendar/system/calendar.ics"), vcalendar(vevent("e2", "Dentist"))));
    ASSERT_TRUE(waitForMarks({"events", "tasks", "calendars", "events"})) << qPrintable(marks().join(','));
    // The wait above ended as soon as the list matched. This pause gives launcher 4 time to leave
    // a stray mark.
    QTest::qWait(500);
    EXPECT_FALSE(marks().contains("events again"));

    // The watchers end cleanly with the engine.
    m_engine->process().terminate();
    ASSERT_TRUE(m_engine->waitForExit(15000));
    EXPECT_EQ(m_engine->exitCode(), 0);
}

TEST_F(CalendarEndToEnd, EvolutionMadeAfterStartFiresItsLaunchers)
{
    EngineObjects objects;
    const QList<std::tuple<quint32, int, QString>> triggers = {{1, 2, "events"}, {2, 0, "calendars"}};
    for (const auto &[id, event, mark] : triggers) {
        objects.launcher(6, {{"launchercalendartype", event}}, id);
        objects.shortcut(mark, {command(mark)}, {{id, true}}, {0}, id, 10.0);
    }
    writeObjects(objects);
    // No data folder at all yet.
    const QString data = m_temp.path("later/data");
    startEngine({{"XDG_DATA_HOME", data}});
    ASSERT_FALSE(HasFatalFailure());

    // The missing parents appear together with the calendar folder. The file is written only after
    // the first mark has arrived, which fixes the order of the two marks.
    ASSERT_TRUE(QDir().mkpath(data + "/evolution/calendar/personal"));
    ASSERT_TRUE(waitForMarks({"calendars"})) << qPrintable(marks().join(','));
    ASSERT_TRUE(writeItem(data + "/evolution/calendar/personal/calendar.ics", vcalendar(vevent("e1", "Dentist"))));
    ASSERT_TRUE(waitForMarks({"calendars", "events"})) << qPrintable(marks().join(','));
}

} // namespace
