// Date launchers end to end: the engine started from (a copy of) its bundle with object files
// whose date launchers run command shortcuts that leave marks in a file, and a
// "LaunchersDate.plist" whose dates passed while the engine was not running.
#include "../engine/EngineEndToEnd.h"

#include <PropertyList.h>

#include <QTest>

#include <gtest/gtest.h>

using namespace qova;
using namespace qova::test;

namespace {

constexpr const char *kFileDate = "dd/MM/yyyy,HH:mm:ss";

// One date launcher and the shortcut it runs; both objects are written under the same id.
struct DateBinding
{
    quint32 id;
    const char *mark;
    QTime time;
    // As the test expects for a date that passed: 0 skips it, 1 asks in an alert, 2 runs the
    // shortcut at once.
    int warnOver;
    QDateTime saved; // invalid: not in the file
};

// The next time of day after now, as the engine computes it.
QDateTime nextOccurrence(const QTime &time, const QDateTime &now)
{
    QDateTime candidate(now.date(), time);
    // A time equal to now still counts as today; only a strictly earlier one moves to tomorrow.
    if (now > candidate)
        candidate = QDateTime(now.date().addDays(1), time);
    return candidate;
}

class DatesEndToEnd : public EngineEndToEnd
{
protected:
    void writeObjects(const QList<DateBinding> &bindings)
    {
        EngineObjects objects;
        QVariantList savedIDs, savedDates;
        for (const DateBinding &b : bindings) {
            const QVariantMap params {{"launcherdatetype", 0}, {"launcherdatetime", b.time.toString("HH:mm:ss")},
                {"launcherdatedays", QVariantList()}, {"launcherdatewarnover", b.warnOver}};
            objects.launcher(1, params, b.id);
            objects.shortcut(b.mark, {EngineObjects::command(EngineObjects::markCommand(b.mark, m_marks))},
                {{b.id, true}}, {0}, b.id);
            // Both lists grow together, since an ID and its date are matched by position.
            if (b.saved.isValid()) {
                savedIDs << b.id;
                savedDates << b.saved.toString(kFileDate);
            }
        }
        EngineEndToEnd::writeObjects(
            objects, {{"LaunchersDate.plist", {{"LauncherID", savedIDs}, {"LauncherDate", savedDates}}}});
    }

    void startEngine(const QString &alertAnswers)
    {
        EngineEndToEnd::startEngine({{"QOVA_TEST_ALERT_ANSWERS", alertAnswers}});
    }

    QStringList marks() const
    {
        // Sorted, so that comparisons don't depend on the order in which the shortcuts ran.
        QStringList lines = EngineEndToEnd::marks();
        lines.sort();
        return lines;
    }
};

TEST_F(DatesEndToEnd, PassedDatesAtStartTimerFiringAndDatesSavedAtQuit)
{
    // A daily time a few seconds from now must fall on today.
    const int toMidnight = QTime::currentTime().secsTo(QTime(23, 59, 59));
    // At 23:59:30 this is 29, so the test waits 31 seconds and goes on at about 00:00:01.
    if (toMidnight < 60)
        QTest::qWait((toMidnight + 2) * 1000);

    const QDateTime now = QDateTime::currentDateTime();
    const QTime earlier = now.addSecs(-3600).time();
    // In the past at any hour: at 14:00 this is yesterday 13:00; at 00:30 the subtraction wraps to
    // 23:30, which yesterday was an hour ago.
    const QDateTime yesterday = QDateTime(now.date().addDays(-1), earlier);
    const QTime soon = now.addSecs(12).time();
    const QList<DateBinding> bindings {
        {1, "run-at-once", earlier, 2, yesterday},
        {2, "asked-yes", earlier, 1, yesterday},
        {3, "asked-no", earlier, 1, yesterday},
        {4, "skipped", earlier, 0, yesterday},
        {5, "timer", soon, 0, {}},
    };
    writeObjects(bindings);
    // One answer for each expected alert: 1 lets "asked-yes" run, 0 holds "asked-no" back.
    startEngine("1,0");

    (void)QTest::qWaitFor([&] { return marks().size() >= 2; }, 10000);
    // Leaves time for a mark that should not come, from "asked-no" or "skipped", to show.
    QTest::qWait(500);
    EXPECT_EQ(marks(), (QStringList {"asked-yes", "run-at-once"}));
    EXPECT_EQ(m_engine->output().count("QVAlertService test hook: alert \""), 2) << qPrintable(m_engine->output());

    // Past this moment the next occurrence would be tomorrow, and the wait below could not
    // succeed.
    ASSERT_LT(QDateTime::currentDateTime(), QDateTime(now.date(), soon)) << "the engine started too late";
    (void)QTest::qWaitFor([&] { return marks().contains("timer"); }, 30000);
    QTest::qWait(1000);
    EXPECT_EQ(marks(), (QStringList {"asked-yes", "run-at-once", "timer"}));

    m_engine->process().terminate();
    // The dates are read only after the exit, because the engine writes them as it quits.
    ASSERT_TRUE(m_engine->waitForExit(15000));
    const QVariantMap saved = PropertyList::readDictionaryFile(m_temp.path("config/Qova/LaunchersDate.plist"));
    const QDateTime after = QDateTime::currentDateTime();
    QVariantList expectedDates;
    for (const DateBinding &b : bindings)
        expectedDates << nextOccurrence(b.time, after).toString(kFileDate);
    // Launcher 5 had no saved date at the start, yet must be listed now with its next one.
    EXPECT_EQ(saved.value("LauncherID").toList(), (QVariantList {1, 2, 3, 4, 5}));
    EXPECT_EQ(saved.value("LauncherDate").toList(), expectedDates);
}

} // namespace
