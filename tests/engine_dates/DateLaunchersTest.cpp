// Date launchers in process on a virtual clock: next dates, firing and the next date armed,
// a wall clock that jumps, and "LaunchersDate.plist" across a restart through the real loading
// of the object files (passed dates asked, run or skipped once the objects are in place).
#include "../engine_launchers/LauncherTestSupport.h"

#include "QVAlertService.h"
#include "QVEngineFolders.h"
#include "QVEngineStores.h"
#include "QVLauncher.h"
#include "QVLaunchersEngine.h"
#include "QVLaunchersManager.h"
#include "QVUtility.h"

#include "Bundle.h"
#include "UserDefaults.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <PropertyList.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <optional>

using namespace qova;
using namespace qova::test;

namespace {

// Paris: the clocks go forward on 31 March 2024 at 02:00 (to 03:00). Set before Qt reads the
// zone. The engine's string table: the texts shown are the engine's own.
const bool kEngineSetting = [] {
    qputenv("TZ", "Europe/Paris");
    tzset();
    Bundle::setMainBundlePath(QStringLiteral(QOVA_ENGINE_BUNDLE));
    return true;
}();

QDateTime local(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

QVariantMap dateParams(int type, const char *time, const QVariantList &days = {}, int warnOver = 0)
{
    return {{"launcherdatetype", type}, {"launcherdatetime", time}, {"launcherdatedays", days},
        {"launcherdatewarnover", warnOver}};
}

QVariantMap dateLauncher(quint32 id, const QVariantMap &params)
{
    return {{"launcherID", id}, {"launchertype", 1}, {"launcherparams", params}};
}

// The virtual clock with a wall clock: it starts at a given local time and moves with the
// timers; jump() sets it forward alone, as a suspend or a clock change does.
class DatesClock : public VirtualScheduler
{
public:
    explicit DatesClock(QDateTime start)
        : m_start(std::move(start))
    {
    }
    QDateTime currentDateTime() const override { return m_start.addMSecs(now() + m_jump); }
    void advanceBy(qint64 msec) { advanceTo(now() + msec); }
    void jump(qint64 msec) { m_jump += msec; }

private:
    QDateTime m_start;
    qint64 m_jump = 0;
};

// ---- nextDateForDict ----

struct NextCase
{
    const char *name;
    QVariantMap params;
    QDateTime now;
    QDateTime expected; // invalid: none
};

void PrintTo(const NextCase &c, std::ostream *os)
{
    *os << c.name;
}

class NextDate : public ::testing::TestWithParam<NextCase>
{
};

TEST_P(NextDate, IsTheFirstMatchingTimeNotBeforeNow)
{
    const NextCase &c = GetParam();
    const QDateTime next = QVLauncher::nextDateForDict(c.params, c.now);
    ASSERT_EQ(next.isValid(), c.expected.isValid()) << qPrintable(next.toString(Qt::ISODate));
    if (c.expected.isValid()) {
        EXPECT_EQ(next.toMSecsSinceEpoch(), c.expected.toMSecsSinceEpoch()) << qPrintable(
            next.toString(Qt::ISODateWithMs)) << " expected " << qPrintable(c.expected.toString(Qt::ISODateWithMs));
    }
}

// 6 May 2024 is a Monday.
INSTANTIATE_TEST_SUITE_P(Table, NextDate,
    ::testing::Values(NextCase {"daily, a second before", dateParams(0, "08:00:00"), local(2024, 5, 6, 7, 59, 59),
                          local(2024, 5, 6, 8, 0)},
        NextCase {"daily, on the second", dateParams(0, "08:00:00"), local(2024, 5, 6, 8, 0), local(2024, 5, 6, 8, 0)},
        NextCase {
            "daily, a second after", dateParams(0, "08:00:00"), local(2024, 5, 6, 8, 0, 1), local(2024, 5, 7, 8, 0)},
        NextCase {"daily, one-digit fields", dateParams(0, "8:5:0"), local(2024, 5, 6, 7, 0), local(2024, 5, 6, 8, 5)},
        NextCase {"an unknown type is daily", dateParams(7, "08:00:00", {1}), local(2024, 5, 6, 9, 0),
            local(2024, 5, 7, 8, 0)},
        NextCase {"weekly Monday on a Monday after the time", dateParams(1, "08:00:00", {1}), local(2024, 5, 6, 9, 0),
            local(2024, 5, 13, 8, 0)},
        NextCase {"weekly Monday on a Monday before the time", dateParams(1, "08:00:00", {1}), local(2024, 5, 6, 7, 0),
            local(2024, 5, 6, 8, 0)},
        NextCase {"weekly Sunday from a Saturday wraps the week", dateParams(1, "08:00:00", {0, 6}),
            local(2024, 5, 11, 9, 0), local(2024, 5, 12, 8, 0)},
        NextCase {"weekly with impossible days among good ones", dateParams(1, "08:00:00", {7, -1, 3}),
            local(2024, 5, 6, 9, 0), local(2024, 5, 8, 8, 0)},
        NextCase {"monthly 31 on the 30th", dateParams(2, "08:00:00", {31}), local(2024, 1, 30, 9, 0),
            local(2024, 1, 31, 8, 0)},
        NextCase {"monthly 31 skips February", dateParams(2, "08:00:00", {31}), local(2024, 1, 31, 9, 0),
            local(2024, 3, 31, 8, 0)},
        NextCase {"monthly 29 skips a short February", dateParams(2, "08:00:00", {29}), local(2023, 2, 1, 9, 0),
            local(2023, 3, 29, 8, 0)},
        NextCase {"monthly from the year's end", dateParams(2, "08:00:00", {2, 15}), local(2024, 12, 20, 9, 0),
            local(2025, 1, 2, 8, 0)},
        NextCase {"weekly without days", dateParams(1, "08:00:00"), local(2024, 5, 6, 7, 0), {}},
        NextCase {"weekly with impossible days only", dateParams(1, "08:00:00", {7, -1}), local(2024, 5, 6, 7, 0), {}},
        NextCase {"monthly with impossible days only", dateParams(2, "08:00:00", {0, 32}), local(2024, 5, 6, 7, 0), {}},
        NextCase {
            "days that are no numbers", dateParams(2, "08:00:00", {"3", QVariantMap()}), local(2024, 5, 6, 7, 0), {}},
        NextCase {"days that are no array",
            {{"launcherdatetype", 1}, {"launcherdatetime", "08:00:00"}, {"launcherdatedays", "1"}},
            local(2024, 5, 6, 7, 0), {}},
        NextCase {"a time out of range", dateParams(0, "24:00:00"), local(2024, 5, 6, 7, 0), {}},
        NextCase {"a time without seconds", dateParams(0, "08:00"), local(2024, 5, 6, 7, 0), {}},
        NextCase {
            "a time that is no text", {{"launcherdatetype", 0}, {"launcherdatetime", 8}}, local(2024, 5, 6, 7, 0), {}},
        NextCase {"no time", {{"launcherdatetype", 0}}, local(2024, 5, 6, 7, 0), {}},
        // The day the clocks go forward lasts 23 hours: the same time of day, not 24 h later.
        NextCase {"daily across the change of hour", dateParams(0, "08:00:00"), local(2024, 3, 30, 9, 0),
            QDateTime::fromString("2024-03-31T06:00:00Z", Qt::ISODate)},
        NextCase {"daily in the skipped hour", dateParams(0, "02:30:00"), local(2024, 3, 31, 1, 0),
            QDateTime::fromString("2024-03-31T01:30:00Z", Qt::ISODate)}));

TEST(DateLauncherName, NamesTheRuleWithTheStringTable)
{
    EXPECT_EQ(QVLauncher::nameOfDateLauncherWithParams(dateParams(0, "08:00:00")), "Every day at 08:00:00");
    EXPECT_EQ(QVLauncher::nameOfDateLauncherWithParams(dateParams(1, "08:00:00", {1, 3})),
        "Every week (Monday, Wednesday) at 08:00:00");
    EXPECT_EQ(QVLauncher::nameOfDateLauncherWithParams(dateParams(2, "08:00:00", {31, 1})),
        "Every month (31, 1) at 08:00:00");
    EXPECT_EQ(QVLauncher::nameOfDateLauncherWithParams(dateParams(5, "08:00:00")), " at 08:00:00");
}

// ---- Timers ----

struct Armed
{
    explicit Armed(const QDateTime &start)
        : clock(std::make_shared<DatesClock>(start))
    {
        QVLaunchersManager::Services services;
        services.scheduler = clock;
        manager = std::make_unique<QVLaunchersManager>(std::move(services));
    }
    ~Armed() { manager->resetLaunchers(); }
    std::shared_ptr<QVLauncher> load(const QVariantMap &params)
    {
        manager->setLaunchers({dateLauncher(1, params)});
        auto launcher = manager->launcherWithID(1);
        launcher->addLinkedObject(&object);
        return launcher;
    }

    std::shared_ptr<DatesClock> clock;
    std::unique_ptr<QVLaunchersManager> manager;
    QStringList log;
    RecordingObject object {QStringLiteral("cut"), &log, nullptr};
};

TEST(DateTimer, FiresAtItsDateAndArmsTheNext)
{
    Armed rig(local(2024, 5, 6, 7, 59));
    auto launcher = rig.load(dateParams(0, "08:00:00"));
    EXPECT_EQ(launcher->nextDate(), local(2024, 5, 6, 8, 0));

    rig.clock->advanceBy(60 * 1000 - 1);
    EXPECT_TRUE(rig.log.isEmpty());
    rig.clock->advanceBy(1);
    EXPECT_EQ(rig.log.size(), 1);
    EXPECT_EQ(launcher->nextDate(), local(2024, 5, 7, 8, 0));
    // Waiting is in short steps: one timer at a time, never one per step left behind.
    EXPECT_EQ(rig.clock->pending(), 1);

    rig.clock->advanceBy(24 * 3600 * 1000LL - 1);
    EXPECT_EQ(rig.log.size(), 1);
    rig.clock->advanceBy(1);
    EXPECT_EQ(rig.log.size(), 2);
    EXPECT_EQ(launcher->nextDate(), local(2024, 5, 8, 8, 0));
}

TEST(DateTimer, WaitsMonthsAndStopsWhenEmptied)
{
    Armed rig(local(2024, 1, 31, 9, 0));
    auto launcher = rig.load(dateParams(2, "08:00:00", {31}));
    EXPECT_EQ(launcher->nextDate(), local(2024, 3, 31, 8, 0));
    const qint64 wait = rig.clock->currentDateTime().msecsTo(local(2024, 3, 31, 8, 0));
    rig.clock->advanceBy(wait - 1);
    EXPECT_TRUE(rig.log.isEmpty());
    rig.clock->advanceBy(1);
    EXPECT_EQ(rig.log.size(), 1);

    rig.manager->resetLaunchers();
    EXPECT_EQ(rig.clock->pending(), 0);
}

// Many date launchers share one timer: each fires at its own date, in date order (launchers
// of the same moment in store order), whatever the order of the store; one that changes its
// rule or leaves the store no longer fires at its old date.
TEST(DateTimer, ManyLaunchersShareOneTimerAndFireInDateOrder)
{
    auto clock = std::make_shared<DatesClock>(local(2024, 5, 6, 7, 0));
    QVLaunchersManager::Services services;
    services.scheduler = clock;
    QVLaunchersManager manager(std::move(services));
    QStringList log;
    std::vector<std::unique_ptr<RecordingObject>> objects;
    auto load = [&](const std::vector<const char *> &times) {
        QVariantList launchers;
        for (quint32 id = 1; id <= times.size(); ++id) {
            if (times[id - 1])
                launchers << dateLauncher(id, dateParams(0, times[id - 1]));
        }
        manager.setLaunchers(launchers);
        for (quint32 id = 1; id <= times.size(); ++id) {
            if (objects.size() < id)
                objects.push_back(std::make_unique<RecordingObject>(QStringLiteral("L%1").arg(id), &log, nullptr, id));
            if (times[id - 1])
                manager.launcherWithID(id)->addLinkedObject(objects[id - 1].get());
        }
        EXPECT_EQ(clock->pending(), 1);
    };
    load({"09:30:00", "07:05:00", "08:00:00", "07:05:00", "23:59:59", "07:00:30"});
    // Read again: launcher 3 moves to 10:00, launcher 5 leaves.
    load({"09:30:00", "07:05:00", "10:00:00", "07:05:00", nullptr, "07:00:30"});

    QStringList fired;
    for (int minute = 1; minute <= 17 * 60; ++minute) {
        clock->advanceBy(60 * 1000);
        for (const QString &run : std::exchange(log, {}))
            fired << QStringLiteral("%1 %2").arg(run.section(u'@', 0, 0), clock->currentDateTime().toString("HH:mm"));
        ASSERT_LE(clock->pending(), 1);
    }
    EXPECT_EQ(fired, (QStringList {"L6 07:01", "L2 07:05", "L4 07:05", "L1 09:30", "L3 10:00"}));
    manager.resetLaunchers();
    EXPECT_EQ(clock->pending(), 0);
}

// A date that the wall clock passed while nothing could watch it (the computer slept, the
// clock was set forward) is a passed date: it follows "launcherdatewarnover", it does not fire.
struct JumpCase
{
    const char *name;
    int warnOver;
    qint64 jumpMsec;
    int runs;
};

void PrintTo(const JumpCase &c, std::ostream *os)
{
    *os << c.name;
}

class WallClockJump : public ::testing::TestWithParam<JumpCase>
{
};

TEST_P(WallClockJump, HandlesTheDateAsTheLauncherSays)
{
    const JumpCase &c = GetParam();
    Armed rig(local(2024, 5, 6, 7, 0));
    auto launcher = rig.load(dateParams(0, "08:00:00", {}, c.warnOver));
    rig.clock->jump(c.jumpMsec);
    rig.clock->advanceBy(60 * 1000);
    EXPECT_EQ(rig.log.size(), c.runs);
    EXPECT_EQ(launcher->nextDate(), local(2024, 5, 7, 8, 0));
}

INSTANTIATE_TEST_SUITE_P(Table, WallClockJump,
    ::testing::Values(JumpCase {"skip", 0, 3 * 3600 * 1000LL, 0}, JumpCase {"run at once", 2, 3 * 3600 * 1000LL, 1},
        // Set forward just onto the date: it fires as usual, whatever the launcher says.
        JumpCase {"a small change fires", 0, 3600 * 1000LL - 60 * 1000, 1}));

// After a wake the engine programs every date launcher again, before the step timer (which did
// not count the sleep) comes round: the date that passed asleep is handled once.
TEST(DateTimer, AWakeHandlesTheDateThatPassedAsleep)
{
    Armed rig(local(2024, 5, 6, 7, 59, 30));
    auto launcher = rig.load(dateParams(0, "08:00:00", {}, 2));
    rig.clock->jump(3600 * 1000LL);
    rig.manager->reprogramDateLaunchers();
    EXPECT_EQ(rig.log.size(), 1);
    EXPECT_EQ(launcher->nextDate(), local(2024, 5, 7, 8, 0));
    rig.clock->advanceBy(5 * 60 * 1000);
    EXPECT_EQ(rig.log.size(), 1);
    EXPECT_EQ(rig.clock->pending(), 1);
}

// ---- "LaunchersDate.plist" through the loading of the object files ----

// The engine's folders in temporary domains, the launchers store handing launchers to a manager
// on the virtual clock, scripted alerts.
class SavedDates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const TempDir defaultsHome;
        {
            ScopedEnv home("XDG_CONFIG_HOME", defaultsHome.path().toUtf8());
            UserDefaults::setSharedProgramName(QStringLiteral("Qova"));
            UserDefaults::shared().fileName();
        }
        m_config.emplace("XDG_CONFIG_HOME", m_dir.path("config").toUtf8());
        m_local.emplace("QOVA_LOCAL_DOMAIN_DIR", m_dir.path("local").toUtf8());
        QVEngineFolders::shared().resetForTests();
        QVEngineFolders::shared().setResourcesPath(QStringLiteral(QOVA_BUNDLE_RESOURCES));
        QVEngineStores::install(std::make_shared<QVLaunchersStores>(nullptr));
        m_alerts = std::make_shared<QVScriptedAlertService>();
        QVAlertService::install(m_alerts);
    }
    void TearDown() override
    {
        if (m_manager)
            m_manager->resetLaunchers();
        QVLaunchersManager::installShared(nullptr);
        QVEngineStores::install(nullptr);
        QVEngineFolders::shared().resetForTests();
        QVAlertService::install(nullptr);
    }

    QString objectsFolder() const { return m_dir.path("config/Qova"); }
    QString datesFile() const { return objectsFolder() + "/LaunchersDate.plist"; }

    void writeLaunchers(const QVariantList &launchers)
    {
        const QList<std::pair<const char *, const char *>> files {{"Actions.plist", "actionsarray"},
            {"Contexts.plist", "contextsarray"}, {"Shortcuts.plist", "shortcutsarray"}, {"Menus.plist", "menusarray"},
            {"Palettes.plist", "palettesarray"}};
        for (const auto &[name, key] : files)
            m_dir.writeFile(QStringLiteral("config/Qova/") + name,
                PropertyList::toData(QVariantMap {{"nextID", 1}, {key, QVariantList()}}));
        m_dir.writeFile("config/Qova/Launchers.plist",
            PropertyList::toData(QVariantMap {{"nextID", 10}, {"launchersarray", launchers}}));
    }

    // A new engine manager at that time reads the object files, as at a start.
    void start(const QDateTime &at)
    {
        if (m_manager)
            m_manager->resetLaunchers();
        m_clock = std::make_shared<DatesClock>(at);
        QVLaunchersManager::Services services;
        services.scheduler = m_clock;
        m_manager = std::make_shared<QVLaunchersManager>(std::move(services));
        QVLaunchersManager::installShared(m_manager);
        QVEngineFolders::shared().readPrefs();
    }
    // What the shortcuts do while the objects are read: link themselves to their launchers.
    void link(quint32 id, const QString &name)
    {
        auto &slot = m_objects[name];
        if (!slot)
            slot = std::make_unique<RecordingObject>(name, &m_log, nullptr);
        m_manager->launcherWithID(id)->addLinkedObject(slot.get());
    }
    int runsOf(const QString &name) const { return int(m_log.count(name + "@0")); }

    QVariantMap savedFile() const { return PropertyList::readDictionaryFile(datesFile()); }

    TempDir m_dir;
    std::optional<ScopedEnv> m_config;
    std::optional<ScopedEnv> m_local;
    std::shared_ptr<QVScriptedAlertService> m_alerts;
    std::shared_ptr<DatesClock> m_clock;
    std::shared_ptr<QVLaunchersManager> m_manager;
    std::map<QString, std::unique_ptr<RecordingObject>> m_objects;
    QStringList m_log;
};

QVariantList fourLaunchers()
{
    return {
        dateLauncher(1, dateParams(0, "08:00:00", {}, 1)),
        QVariantMap {{"launcherID", 2}, {"launchertype", 0}, {"launcherparams", QVariantMap {{"launcherkeycode", 3}}}},
        dateLauncher(3, dateParams(0, "09:00:00", {}, 2)), dateLauncher(4, dateParams(0, "10:00:00", {}, 0)),
        dateLauncher(5, dateParams(1, "10:00:00", {}, 2)), // no day: never fires, never saved
        dateLauncher(6, dateParams(0, "11:00:00", {}, 1)), // used by nothing: never asks
    };
}

TEST_F(SavedDates, QuitWritesTheNextDatesOfDateLaunchersOnly)
{
    writeLaunchers(fourLaunchers());
    start(local(2024, 5, 6, 7, 0));
    m_manager->terminateApp();
    const QVariantMap saved = savedFile();
    EXPECT_EQ(saved.value("LauncherID").toList(), (QVariantList {1, 3, 4, 6}));
    EXPECT_EQ(saved.value("LauncherDate").toList(),
        (QVariantList {"06/05/2024,08:00:00", "06/05/2024,09:00:00", "06/05/2024,10:00:00", "06/05/2024,11:00:00"}));
}

class PassedAtStart : public SavedDates, public ::testing::WithParamInterface<int>
{
};

TEST_P(PassedAtStart, AsksRunsOrSkipsOnceTheObjectsAreInPlace)
{
    const int answer = GetParam();
    writeLaunchers(fourLaunchers());
    start(local(2024, 5, 6, 7, 0));
    m_manager->terminateApp();

    m_alerts->setAnswers({answer});
    start(local(2024, 5, 7, 7, 30));
    for (quint32 id : {1, 3, 4, 5})
        link(id, QStringLiteral("cut%1").arg(id));
    // Nothing happens while the objects are being read and linked.
    EXPECT_TRUE(m_log.isEmpty());
    EXPECT_TRUE(m_alerts->shown().isEmpty());

    QCoreApplication::processEvents();
    ASSERT_EQ(m_alerts->shown().size(), 1);
    const QVAlertRequest alert = m_alerts->shown().first();
    EXPECT_TRUE(alert.title.startsWith(QStringLiteral("The date “Every day at 08:00:00” passed on ")))
        << qPrintable(alert.title);
    // The date and time that passed, in the locale's words.
    const QString when = alert.title.section(QStringLiteral(" passed on "), 1);
    EXPECT_TRUE(when.contains(QStringLiteral("2024")) && when.contains(QStringLiteral(":00:00"))) << qPrintable(when);
    EXPECT_EQ(alert.button1, "Run Now");
    EXPECT_EQ(alert.button2, "Ignore");
    EXPECT_EQ(runsOf("cut1"), answer == 1 ? 1 : 0);
    EXPECT_EQ(runsOf("cut3"), 1);
    EXPECT_EQ(runsOf("cut4"), 0);
    EXPECT_EQ(runsOf("cut5"), 0);

    // Handled once; each launcher waits for its next date.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_log.size(), answer == 1 ? 2 : 1);
    EXPECT_EQ(m_manager->launcherWithID(1)->nextDate(), local(2024, 5, 7, 8, 0));
    EXPECT_EQ(m_manager->launcherWithID(3)->nextDate(), local(2024, 5, 7, 9, 0));
}

INSTANTIATE_TEST_SUITE_P(Answers, PassedAtStart, ::testing::Values(1, 0));

TEST_F(SavedDates, AReloadBeforeThePassedDatesAreHandledKeepsThem)
{
    writeLaunchers({dateLauncher(3, dateParams(0, "09:00:00", {}, 2))});
    m_dir.writeFile("config/Qova/LaunchersDate.plist",
        PropertyList::toData(
            QVariantMap {{"LauncherID", QVariantList {3}}, {"LauncherDate", QVariantList {"06/05/2024,09:00:00"}}}));
    start(local(2024, 5, 7, 7, 0));
    // The editor saves at once: the engine stores the dates and reads everything again.
    m_manager->saveDateLaunchersDate();
    EXPECT_EQ(savedFile().value("LauncherDate").toList(), QVariantList {"06/05/2024,09:00:00"});
    QVEngineFolders::shared().readPrefs();
    link(3, "cut3");

    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(runsOf("cut3"), 1);
    m_manager->saveDateLaunchersDate();
    EXPECT_EQ(savedFile().value("LauncherDate").toList(), QVariantList {"07/05/2024,09:00:00"});
}

// A damaged file gives no saved date (and a log line): nothing passed runs, every launcher is
// armed, nothing crashes. The first row is the control: a good file runs the passed date.
struct FileCase
{
    const char *name;
    QByteArray bytes;
    bool runs;
};

void PrintTo(const FileCase &c, std::ostream *os)
{
    *os << c.name;
}

QByteArray datesFile(const QVariant &ids, const QVariant &dates)
{
    QVariantMap dict;
    if (ids.isValid())
        dict.insert("LauncherID", ids);
    if (dates.isValid())
        dict.insert("LauncherDate", dates);
    return PropertyList::toData(dict);
}

class DamagedFile : public SavedDates, public ::testing::WithParamInterface<FileCase>
{
};

TEST_P(DamagedFile, GivesNoSavedDate)
{
    const FileCase &c = GetParam();
    writeLaunchers({dateLauncher(3, dateParams(0, "09:00:00", {}, 2))});
    m_dir.writeFile("config/Qova/LaunchersDate.plist", c.bytes);
    LogCapture logs;
    start(local(2024, 5, 7, 7, 0));
    link(3, "cut3");
    QCoreApplication::processEvents();
    EXPECT_EQ(runsOf("cut3"), c.runs ? 1 : 0);
    if (!c.runs) {
        EXPECT_TRUE(logs.contains("readSavedDates")) << qPrintable(logs.lines().join('\n'));
    }
    EXPECT_EQ(m_manager->launcherWithID(3)->nextDate(), local(2024, 5, 7, 9, 0));
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedFile,
    ::testing::Values(FileCase {"good", datesFile(QVariantList {3}, QVariantList {"06/05/2024,09:00:00"}), true},
        FileCase {
            "an ID written as a real number", datesFile(QVariantList {3.0}, QVariantList {"6/5/2024,9:00:00"}), true},
        FileCase {"not a property list", "LauncherID=3\n", false},
        FileCase {"an array at the top", PropertyList::toData(QVariantList {3, "06/05/2024,09:00:00"}), false},
        FileCase {"no date array", datesFile(QVariantList {3}, {}), false},
        FileCase {"IDs that are no array", datesFile(3, QVariantList {"06/05/2024,09:00:00"}), false},
        FileCase {"unequal arrays", datesFile(QVariantList {4, 3}, QVariantList {"06/05/2024,09:00:00"}), false},
        FileCase {"an ID that is text", datesFile(QVariantList {"3"}, QVariantList {"06/05/2024,09:00:00"}), false},
        FileCase {"a date that is no date", datesFile(QVariantList {3}, QVariantList {"yesterday"}), false},
        FileCase {"a day the month lacks", datesFile(QVariantList {3}, QVariantList {"31/04/2024,09:00:00"}), false},
        FileCase {"a date that is a number", datesFile(QVariantList {3}, QVariantList {20240506}), false}));

} // namespace
