// The engine's runner inside the test process: the stores, shortcut runs with their result
// codes, repeats, pauses and time limits, stops, stop-and-edit, the tester and the last-run
// services. Actions are the scripted TestRunnerShortcut plug-in, loaded from its bundle; alerts are
// answered by the test; report lines go to "Report.plist" and the private bus.
#include "EngineFixture.h"
#include "RunnerFixture.h"
#include "support/TempDir.h"

#include <QVActionRun.h>
#include <QVActionsManager.h>
#include <QVAlertService.h>
#include <QVEngineFolders.h>
#include <QVEngineHooks.h>
#include <QVEngineStores.h>
#include <QVReport.h>
#include <QVRunServices.h>
#include <QVRunnerInstall.h>
#include <QVShortcut.h>
#include <QVShortcutsManager.h>
#include <QVTester.h>
#include <QVUtility.h>

#include <Bundle.h>
#include <BundleLoader.h>
#include <DistributedNotificationCenter.h>
#include <PropertyList.h>
#include <QVAction.h>
#include <QVActionClass.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <thread>

using namespace qova::test;
using namespace qova::test::runner;

namespace {

class RecordingAlerts : public QVAlertService
{
public:
    int runAlert(const QVAlertRequest &request) override
    {
        shown.append(request);
        return answers.isEmpty() ? 1 : answers.takeFirst();
    }
    QList<int> answers;
    QList<QVAlertRequest> shown;
};

// One engine set-up for the whole program: folders in a temporary place, the engine's bundle
// (strings, editor path), the fixture plug-in, the runner's stores and hooks.
class RunnerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_temp = std::make_unique<TempDir>();
        m_config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", m_temp->path(QStringLiteral("config")).toLocal8Bit());
        m_local
            = std::make_unique<ScopedEnv>("QOVA_LOCAL_DOMAIN_DIR", m_temp->path(QStringLiteral("local")).toLocal8Bit());
        m_standIn = std::make_unique<ScopedEnv>(
            "QOVA_TEST_STANDIN_LOG", m_temp->path(QStringLiteral("standin.log")).toLocal8Bit());
        QDir().mkpath(m_temp->path(QStringLiteral("config")));
        plainBundle = makeEngineBundle(m_temp->path(QStringLiteral("plain")), false);
        editorBundle = makeEngineBundle(m_temp->path(QStringLiteral("editor")), true);
        standInLog = m_temp->path(QStringLiteral("standin.log"));
        qova::Bundle::setMainBundlePath(plainBundle);
        QVEngineFolders::shared().resetForTests();
        QVEngineFolders::shared().setResourcesPath(QStringLiteral(QOVA_ENGINE_BUNDLE "/Contents/Resources"));
        objects = QVEngineFolders::shared().prefsPathForDataType(1);
        QVHostServices::install(QVUtility::sharedUtility());
        QVActionClass::baseClass();
        for (const auto &record : qova::BundleLoader::loadBundlesInFolder(QStringLiteral(QOVA_RUNNER_FIXTURES)))
            ASSERT_TRUE(record.ok) << qPrintable(record.reason);
        QVRunnerInstall::installInEngine();
    }
    void TearDown() override
    {
        // Editors started by stop-and-edit are not children of the test.
        for (const QString &line : readLines(standInLog)) {
            if (line.startsWith(QLatin1String("started ")))
                ::kill(pid_t(line.mid(8).toLongLong()), SIGKILL);
        }
    }

    static inline QString plainBundle;
    static inline QString editorBundle;
    static inline QString objects;
    static inline QString standInLog;

private:
    std::unique_ptr<TempDir> m_temp;
    std::unique_ptr<ScopedEnv> m_config, m_local, m_standIn;
};
const auto *const s_env = ::testing::AddGlobalTestEnvironment(new RunnerEnvironment);

class Runner : public ::testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { finish(); }

    // Empty stores, report, slots and alerts for the next case.
    void reset()
    {
        m_log = m_temp.path(QStringLiteral("actions.log"));
        QFile::remove(m_log);
        alerts = std::make_shared<RecordingAlerts>();
        QVAlertService::install(alerts);
        qova::Bundle::setMainBundlePath(RunnerEnvironment::plainBundle);
        QVReport::shared().resetForTests();
        QFile::remove(RunnerEnvironment::objects + QStringLiteral("/Report.plist"));
        QVRunServices::shared().resetForTests();
        QVShortcutsManager::sharedManager().resetShortcuts();
        QVActionsManager::sharedManager().resetActions();
    }
    // Stops whatever still runs and waits for it.
    void finish()
    {
        QVEngineHooks::shared().shortcuts->stopAllShortcuts();
        for (const auto &s : QVShortcutsManager::sharedManager().shortcutsArray())
            EXPECT_TRUE(waitIdle(*s));
        EXPECT_TRUE(QTest::qWaitFor([] { return QVTester::sharedTester().runningTests() == 0; }, 10000));
        QVShortcutsManager::sharedManager().resetShortcuts();
        QVActionsManager::sharedManager().resetActions();
        QVReport::shared().waitForWriters();
        QVAlertService::install(nullptr);
    }

    // A scripted action that logs into this test's log.
    QVariantMap action(quint32 id, QVariantList runs = {}, QVariantMap more = {})
    {
        more.insert(QStringLiteral("log"), m_log);
        if (!runs.isEmpty())
            more.insert(QStringLiteral("runs"), runs);
        return actionDict(id, QStringLiteral("Action %1").arg(id), more);
    }

    void load(const QVariantList &actions, const QVariantList &shortcuts)
    {
        QVActionsManager::sharedManager().setActions(actions);
        QVShortcutsManager::sharedManager().setShortcuts(shortcuts);
    }

    std::shared_ptr<QVShortcut> shortcut(quint32 id) { return QVShortcutsManager::sharedManager().shortcutWithID(id); }

    static bool waitIdle(QVShortcut &s, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return !s.isRunning(); }, ms);
    }

    // Triggers the shortcut and waits, serving the main thread, until its run is over.
    bool runToEnd(const std::shared_ptr<QVShortcut> &s, int ms = 10000)
    {
        const int before = s->finishedRuns();
        s->runObject();
        return QTest::qWaitFor([&] { return s->finishedRuns() > before; }, ms);
    }

    QStringList reportLines() const
    {
        QStringList lines;
        for (const QVariant &day : QVReport::shared().reportDictionary())
            lines << day.toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return lines;
    }

    // The report lines once there are at least n (worker threads' lines reach the main thread
    // queued), waiting for them up to 10 s; then a little longer, so that one too many shows.
    QStringList reportLinesAtLeast(int n) const
    {
        (void)QTest::qWaitFor([&] { return reportLines().size() >= n; }, 10000);
        QTest::qWait(20);
        return reportLines();
    }

    int starts(quint32 id) const { return countLines(m_log, QStringLiteral("start %1").arg(id)); }
    QStringList log() const { return readLines(m_log); }

    TempDir m_temp;
    QString m_log;
    std::shared_ptr<RecordingAlerts> alerts;
};

QVariantMap fails(const QString &text = QStringLiteral("boom"))
{
    return behaviour("error", text);
}

// ---- Result codes ----

TEST_F(Runner, ResultCodesDecideReportAlertAndWhetherThePassGoesOn)
{
    struct Case
    {
        const char *name;
        bool firstFails;
        int code;
        QList<int> answers;
        int reportLines;
        QString status;
        int alerts;
        int buttons;
        bool secondRuns;
    };
    const Case cases[] = {
        {"0 success", false, 0, {}, 0, {}, 0, 0, true},
        {"0 failure", true, 0, {}, 0, {}, 0, 0, true},
        {"1 success", false, 1, {}, 1, QStringLiteral("done"), 0, 0, true},
        {"1 failure", true, 1, {}, 1, QStringLiteral("failed: boom"), 0, 0, true},
        {"2 failure", true, 2, {}, 0, {}, 1, 1, true},
        {"3 success", false, 3, {}, 0, {}, 0, 0, false},
        {"4 failure", true, 4, {}, 1, QStringLiteral("failed: boom"), 0, 0, false},
        {"5 success", false, 5, {}, 0, {}, 1, 1, false},
        {"6 answered stop", true, 6, {1}, 0, {}, 1, 3, false},
        {"6 answered continue", true, 6, {0}, 0, {}, 1, 3, true},
        // No editor in this bundle: logged, and the shortcut stops.
        {"6 answered stop and edit", true, 6, {-1}, 0, {}, 1, 3, false},
        {"unknown code 9", true, 9, {}, 0, {}, 0, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        alerts->answers = c.answers;
        const QVariantList first = c.firstFails ? QVariantList {fails()} : QVariantList {};
        Ref a {1};
        (c.firstFails ? a.failing : a.success) = c.code;
        load({action(1, first), action(2)}, {shortcutDict(10, QStringLiteral("Codes"), {a, Ref {2}})});
        ASSERT_TRUE(runToEnd(shortcut(10)));
        QVReport::shared().waitForWriters();
        const QStringList lines = reportLinesAtLeast(c.reportLines);
        EXPECT_EQ(lines.size(), c.reportLines) << qPrintable(lines.join(QLatin1Char('\n')));
        if (c.reportLines > 0) {
            EXPECT_TRUE(lines.first().contains(QStringLiteral("Shortcut “Codes”, action “Action 1”: ") + c.status))
                << qPrintable(lines.first());
        }
        ASSERT_EQ(alerts->shown.size(), c.alerts);
        if (c.alerts > 0) {
            const QVAlertRequest &shown = alerts->shown.first();
            EXPECT_EQ(shown.title, QStringLiteral("Shortcut “Codes”"));
            EXPECT_EQ(shown.message,
                QStringLiteral("The action “Action 1”: ")
                    + (c.firstFails ? QStringLiteral("failed: boom") : QStringLiteral("done")));
            EXPECT_EQ(int(!shown.button1.isEmpty()) + int(!shown.button2.isEmpty()) + int(!shown.button3.isEmpty()),
                c.buttons);
            if (c.buttons == 3) {
                EXPECT_EQ(QStringList({shown.button1, shown.button2, shown.button3}),
                    QStringList({"Stop", "Continue", "Stop and Edit"}));
            }
        }
        EXPECT_EQ(starts(1), 1);
        EXPECT_EQ(starts(2), c.secondRuns ? 1 : 0);
        finish();
    }
}

TEST_F(Runner, ReportLinesReachTheFileAndTheBus)
{
    QVariantList posted;
    auto &center = qova::DistributedNotificationCenter::defaultCenter();
    auto token = center.addObserver(
        QStringLiteral("QVLauncherNotification"), [&](const QString &, const QVariantMap &info) { posted << info; });
    load({action(1, {fails(QStringLiteral("disk full"))})},
        {shortcutDict(10, QStringLiteral("Saver"), {Ref {1, 1, 1}})});
    ASSERT_TRUE(runToEnd(shortcut(10)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !posted.isEmpty(); }, 30000));
    center.removeObserver(token);
    ASSERT_EQ(posted.size(), 1);
    const QString line = posted.first().toMap().value(QStringLiteral("report")).toString();
    EXPECT_TRUE(line.contains(QStringLiteral("Shortcut “Saver”, action “Action 1”: failed: disk full")))
        << qPrintable(line);
    QVReport::shared().waitForWriters();
    const QVariantMap file = qova::PropertyList::readDictionaryFile(RunnerEnvironment::objects + "/Report.plist");
    ASSERT_EQ(file.size(), 1);
    EXPECT_EQ(file.first().toString(), line);
}

// ---- Repeats and pauses ----

TEST_F(Runner, ShortcutRepeatsEachPassFollowedByItsPause)
{
    load({action(1)},
        {shortcutDict(10, QStringLiteral("Three"), {Ref {1}}, 3, 0.2),
            shortcutDict(11, QStringLiteral("Never"), {Ref {1}}, -2, 0)});
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(runToEnd(shortcut(10)));
    EXPECT_EQ(starts(1), 3);
    // Three pauses, the last one included.
    EXPECT_GE(clock.elapsed(), 590);
    ASSERT_TRUE(runToEnd(shortcut(11)));
    EXPECT_EQ(starts(1), 3);
}

TEST_F(Runner, ActionRepeatsAndPausesWithinAPass)
{
    struct Case
    {
        const char *name;
        Ref ref;
        QVariantList runs;
        int expectedRuns;
    };
    const QVariantList okThenStop {QVariantMap {}, QVariantMap {}, QVariantMap {}, QVariantMap {}, fails()};
    const Case cases[] = {
        {"repeat 3 with pauses", Ref {1, 0, 0, 5, 3, 0.05}, {}, 3},
        {"repeat once", Ref {1, 0, 0, 5, 0, 0}, {}, 1},
        {"until a stop result", Ref {1, 0, 3, 5, -1, 0}, okThenStop, 5},
        {"skipped below -1", Ref {1, 0, 0, 5, -2, 0}, {}, 0},
        {"inactive reference", Ref {1, 0, 0, 5, 0, 0, false}, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_log);
        load({action(1, c.runs), action(2)}, {shortcutDict(10, QStringLiteral("Repeat"), {c.ref, Ref {2}})});
        ASSERT_TRUE(runToEnd(shortcut(10)));
        EXPECT_EQ(starts(1), c.expectedRuns);
        // A stop result ends the pass: the next action does not run.
        EXPECT_EQ(starts(2), QByteArray(c.name) == "until a stop result" ? 0 : 1);
    }
}

TEST_F(Runner, StopResultEndsOnlyThePassOfAShortcutThatRepeatsUntilStopped)
{
    load({action(1, {fails()}), action(2)},
        {shortcutDict(10, QStringLiteral("Loop"), {Ref {1, 0, 3}, Ref {2}}, -1, 0.02)});
    auto s = shortcut(10);
    s->runObject();
    EXPECT_TRUE(QTest::qWaitFor([&] { return starts(1) >= 3; }, 30000));
    EXPECT_TRUE(s->isRunning());
    // A second trigger ends the run.
    s->runObject();
    EXPECT_TRUE(waitIdle(*s));
    EXPECT_EQ(starts(2), 0);
}

// ---- Time limits ----

TEST_F(Runner, TimeLimitIsTheActionsOwnDelayElseTheReferences)
{
    // runDelay 0.2 against "resultdelay" 5: the action's limit holds, the status quotes 5.0.
    load({action(1, {behaviour("block", 1.0)}, {{QStringLiteral("rundelay"), 0.2}}),
             action(2, {behaviour("block", 0.3)}, {{QStringLiteral("rundelay"), 0.0}})},
        {shortcutDict(10, QStringLiteral("Slow"), {Ref {1, 1, 1, 5.0}}),
            shortcutDict(11, QStringLiteral("Zero"), {Ref {2, 1, 1, 0.0}})});
    ASSERT_TRUE(runToEnd(shortcut(10)));
    // The run ended before the action did.
    EXPECT_EQ(countLines(m_log, QStringLiteral("end 1")), 0);
    ASSERT_EQ(reportLinesAtLeast(1).size(), 1);
    EXPECT_TRUE(reportLines().first().endsWith(QStringLiteral("not finished within 5.0 s")))
        << qPrintable(reportLines().first());

    // No limit at all: the action counts as failed unless it reported before the first look
    // (it blocks here, so it cannot have).
    ASSERT_TRUE(runToEnd(shortcut(11)));
    ASSERT_EQ(reportLinesAtLeast(2).size(), 2);
    EXPECT_TRUE(reportLines().last().endsWith(QStringLiteral("not finished within 0.0 s")));
}

TEST_F(Runner, LateReportOfATimedOutRunDoesNotCompleteTheNextRun)
{
    // The first run reports 0.15 s after its 0.2 s limit, while the second run is under way;
    // the second never ends by itself.
    load({action(1, {behaviour("block", 0.35), behaviour("block", 2.0)})},
        {shortcutDict(10, QStringLiteral("Late"), {Ref {1, 1, 1, 0.2, 2}})});
    ASSERT_TRUE(runToEnd(shortcut(10)));
    const QStringList lines = reportLinesAtLeast(2);
    ASSERT_EQ(lines.size(), 2) << qPrintable(lines.join('\n'));
    for (const QString &line : lines)
        EXPECT_TRUE(line.endsWith(QStringLiteral("not finished within 0.2 s"))) << qPrintable(line);
    EXPECT_EQ(countLines(m_log, QStringLiteral("end 1 0 ok")), 1) << qPrintable(log().join('\n'));
}

TEST_F(Runner, TimedOutActionRunsOnUntilAStopEndsIt)
{
    // The action watches for stops (it would end at once when told) and outlives its 0.1 s limit.
    struct Case
    {
        const char *name;
        int failing;
        double sleep;
        bool stopAfterTheRun;
        QString end;
    };
    const Case cases[] = {
        {"no stop: it finishes its work", 1, 0.8, false, QStringLiteral("end 1 0 ok")},
        {"a stop result ends it", 4, 30, false, QStringLiteral("end 1 0 stopped")},
        {"stopshortcuts after the run ends it", 1, 30, true, QStringLiteral("end 1 0 stopped")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        load({action(1, {QVariantMap {{QStringLiteral("sleep"), c.sleep}, {QStringLiteral("handler"), true}}})},
            {shortcutDict(10, QStringLiteral("Watcher"), {Ref {1, 0, c.failing, 0.1}})});
        auto s = shortcut(10);
        ASSERT_TRUE(runToEnd(s));
        if (c.failing != 4) {
            EXPECT_EQ(countLines(m_log, QStringLiteral("end 1")), 0) << "the run went on without it";
        }
        if (c.stopAfterTheRun) {
            QTest::qWait(300);
            EXPECT_EQ(countLines(m_log, QStringLiteral("end 1")), 0) << "the end of the run stops nothing";
            EXPECT_TRUE(s->hasLingeringRuns());
            QVEngineHooks::shared().shortcuts->stopAllShortcuts();
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return countLines(m_log, QStringLiteral("end 1")) == 1; }, 10000));
        EXPECT_TRUE(log().contains(c.end)) << qPrintable(log().join('\n'));
        EXPECT_FALSE(s->hasLingeringRuns());
        // One line for the time limit; the late report adds none.
        const QStringList lines = reportLinesAtLeast(1);
        ASSERT_EQ(lines.size(), 1) << qPrintable(lines.join('\n'));
        EXPECT_TRUE(lines.first().endsWith(QStringLiteral("not finished within 0.1 s"))) << qPrintable(lines.first());
        finish();
    }
}

TEST_F(Runner, ActionFailingAfterItsTimeLimitAsksNobody)
{
    // Action 1 asks whether to go on once its limit has passed, while action 2 runs: no alert,
    // action 1 goes no further, and the pass of action 2 is not touched.
    load({action(1, {QVariantMap {{QStringLiteral("block"), 0.4}, {QStringLiteral("ask"), QStringLiteral("late")}}}),
             action(2, {behaviour("sleep", 1.0)})},
        {shortcutDict(10, QStringLiteral("Late asker"), {Ref {1, 0, 0, 0.1}, Ref {2, 0, 0, 5}})});
    ASSERT_TRUE(runToEnd(shortcut(10)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return countLines(m_log, QStringLiteral("end 1")) == 1; }, 30000));
    EXPECT_TRUE(log().contains(QStringLiteral("end 1 0 stopped after error"))) << qPrintable(log().join('\n'));
    EXPECT_TRUE(log().contains(QStringLiteral("end 2 0 ok"))) << qPrintable(log().join('\n'));
    EXPECT_TRUE(alerts->shown.isEmpty());
}

// ---- References and classes ----

TEST_F(Runner, MissingActionReferenceIsLeftOutAndTheOthersRun)
{
    load({action(1), action(3)}, {shortcutDict(10, QStringLiteral("Gap"), {Ref {1}, Ref {2}, Ref {3}})});
    auto s = shortcut(10);
    ASSERT_EQ(s->actionsArray().size(), 2u);
    ASSERT_TRUE(runToEnd(s));
    EXPECT_EQ(starts(1), 1);
    EXPECT_EQ(starts(3), 1);
}

TEST_F(Runner, UnknownClassIsAPlaceholderWithOneNoticeAndNotUsedActionsAreLeftOut)
{
    QVariantMap unused = action(4);
    unused.insert(QStringLiteral("actionnotused"), true);
    const QVariantList actions {actionDict(1, QStringLiteral("Ghost 1"), {}, QStringLiteral("NoSuchShortcut")),
        actionDict(2, QStringLiteral("Ghost 2"), {}, QStringLiteral("NoSuchShortcut")),
        actionDict(3, QStringLiteral("Ghost 3"), {}, QStringLiteral("NoSuchShortcut")), unused};
    const QVariantMap shortcuts {{QStringLiteral("nextID"), 11},
        {QStringLiteral("shortcutsarray"),
            QVariantList {shortcutDict(10, QStringLiteral("Haunted"), {Ref {1, 0, 1}})}}};
    // Through the engine's own loading, twice: one object per dictionary, one notice in all.
    ASSERT_TRUE(qova::PropertyList::writeFile(RunnerEnvironment::objects + "/Actions.plist",
        QVariantMap {{QStringLiteral("nextID"), 5}, {QStringLiteral("actionsarray"), actions}}));
    ASSERT_TRUE(qova::PropertyList::writeFile(RunnerEnvironment::objects + "/Shortcuts.plist", shortcuts));
    QVEngineFolders::shared().readPrefs();
    QVEngineFolders::shared().readPrefs();

    auto &store = QVActionsManager::sharedManager();
    EXPECT_EQ(store.count(), 3);
    EXPECT_EQ(QVShortcutsManager::sharedManager().count(), 1);
    EXPECT_EQ(store.actionWithID(4), nullptr);
    ASSERT_NE(store.actionWithID(2), nullptr);
    EXPECT_TRUE(store.actionWithID(2)->isPlaceholder());
    EXPECT_EQ(store.actionWithID(2)->nameValue(), QStringLiteral("Ghost 2"));
    ASSERT_EQ(alerts->shown.size(), 1);
    EXPECT_TRUE(alerts->shown.first().message.contains(QStringLiteral("NoSuchShortcut")));

    // Run, the placeholder fails saying why.
    ASSERT_TRUE(runToEnd(shortcut(10)));
    ASSERT_EQ(reportLinesAtLeast(1).size(), 1);
    EXPECT_TRUE(reportLines().first().contains(QStringLiteral("NoSuchShortcut"))) << qPrintable(reportLines().first());
}

TEST_F(Runner, StoresKeepFileOrderAndFirstOfEqualIDsAndRefuseBadIndexes)
{
    load({action(1), actionDict(1, QStringLiteral("Second one")), QVariant(7), action(2)},
        {shortcutDict(10, QStringLiteral("A"), {}), shortcutDict(10, QStringLiteral("B"), {})});
    EXPECT_EQ(QVActionsManager::sharedManager().actionWithID(1)->nameValue(), QStringLiteral("Action 1"));
    EXPECT_EQ(shortcut(10)->name(), QStringLiteral("A"));
    auto &shortcuts = QVShortcutsManager::sharedManager();
    shortcuts.insertShortcutObject(shortcutDict(12, QStringLiteral("C"), {}), -1);
    shortcuts.insertShortcutObject(shortcutDict(12, QStringLiteral("C"), {}), 3);
    shortcuts.insertShortcutObject({}, 0);
    EXPECT_EQ(shortcuts.count(), 2);
    // With no running shortcut, stopping all changes nothing.
    shortcuts.stopAllShortcuts();
    EXPECT_FALSE(shortcut(10)->isRunning());
}

TEST_F(Runner, WrongTypesInAShortcutAreReadAsZero)
{
    QVariantMap dict = shortcutDict(10, QStringLiteral("Odd"), {Ref {1}});
    dict.insert(QStringLiteral("cutrunparams"), QStringLiteral("three"));
    QVariantList refs = dict.value(QStringLiteral("cutactions")).toList();
    QVariantMap ref = refs.first().toMap();
    ref.insert(QStringLiteral("cutactionresultparams"),
        QVariantMap {{QStringLiteral("resultsuccess"), QStringLiteral("1")}, {QStringLiteral("resultdelay"), qQNaN()}});
    refs = {ref, QStringLiteral("not a reference")};
    dict.insert(QStringLiteral("cutactions"), refs);
    load({action(1)}, {dict});
    auto s = shortcut(10);
    EXPECT_EQ(s->runRepeatNum(), 0);
    ASSERT_EQ(s->actionsArray().size(), 1u);
    // The action's limit is 0 now: it counts as failed, with code 0 nothing is shown.
    ASSERT_TRUE(runToEnd(s));
    // The run may be over before the action's thread has begun.
    EXPECT_TRUE(QTest::qWaitFor([&] { return starts(1) == 1; }, 30000));
    EXPECT_TRUE(reportLines().isEmpty());
}

// ---- Triggers and stops ----

TEST_F(Runner, TwoQuickTriggersGiveOneRun)
{
    load({action(1, {behaviour("sleep", 5)})}, {shortcutDict(10, QStringLiteral("Twice"), {Ref {1, 0, 0, 10}})});
    auto s = shortcut(10);
    for (int round = 0; round < 10; ++round) {
        const int before = starts(1);
        std::thread a([&] { s->runObject(); });
        std::thread b([&] { s->runObject(); });
        a.join();
        b.join();
        // The second trigger found the run and stopped it.
        ASSERT_TRUE(waitIdle(*s)) << round;
        EXPECT_LE(starts(1) - before, 1) << round;
    }
    EXPECT_EQ(s->finishedRuns(), 10);
}

TEST_F(Runner, StopShortcutsEndsRunsThatRepeatUntilStoppedWithoutSpinning)
{
    load({action(1, {behaviour("sleep", 30)})},
        {shortcutDict(10, QStringLiteral("Idle"), {}, -1, 0),
            shortcutDict(11, QStringLiteral("Busy"), {Ref {1, 0, 0, 60}}, -1, 0)});
    auto idle = shortcut(10);
    auto busy = shortcut(11);
    idle->runObject();
    busy->runObject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return starts(1) == 1; }, 30000));

    // Nothing to do until stopped: the run waits rather than using a core.
    rusage before {}, after {};
    getrusage(RUSAGE_SELF, &before);
    QTest::qWait(400);
    getrusage(RUSAGE_SELF, &after);
    const auto cpuUs = [](const rusage &r) {
        return qint64(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000 + r.ru_utime.tv_usec + r.ru_stime.tv_usec;
    };
    EXPECT_LT(cpuUs(after) - cpuUs(before), 200000);
    EXPECT_TRUE(idle->isRunning());

    QVEngineHooks::shared().shortcuts->stopAllShortcuts();
    EXPECT_TRUE(waitIdle(*idle, 3000));
    // The action under way is told to stop, so the run does not wait for its 60 s limit.
    EXPECT_TRUE(waitIdle(*busy, 3000));
    EXPECT_EQ(countLines(m_log, QStringLiteral("end 1 0 stopped")), 1);
}

TEST_F(Runner, ShortcutStoppedOnPurposeAppliesNoFailureResult)
{
    // Failing with report-and-continue, alert-and-stop: a stop is no failure, whether it comes as a
    // second trigger or as "stopshortcuts", and even after the action's time limit passed.
    struct Case
    {
        const char *name;
        int failing;
        double limit;
        bool secondTrigger;
    };
    const Case cases[] = {
        {"second trigger, report", 1, 60, true},
        {"second trigger, alert", 5, 60, true},
        {"stopshortcuts, alert with choice", 6, 60, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        load({action(1, {behaviour("sleep", 30)}), action(2)},
            {shortcutDict(10, QStringLiteral("Stopped"), {Ref {1, 0, c.failing, c.limit}, Ref {2}})});
        auto s = shortcut(10);
        s->runObject();
        ASSERT_TRUE(QTest::qWaitFor([&] { return starts(1) == 1; }, 30000));
        if (c.secondTrigger)
            s->runObject();
        else
            QVEngineHooks::shared().shortcuts->stopAllShortcuts();
        ASSERT_TRUE(waitIdle(*s, 20000));
        EXPECT_TRUE(log().contains(QStringLiteral("end 1 0 stopped"))) << qPrintable(log().join('\n'));
        QVReport::shared().waitForWriters();
        QTest::qWait(50);
        EXPECT_TRUE(reportLines().isEmpty()) << qPrintable(reportLines().join('\n'));
        EXPECT_TRUE(alerts->shown.isEmpty());
        EXPECT_EQ(starts(2), 0);
        finish();
    }
}

TEST_F(Runner, InactiveShortcutIgnoresTriggers)
{
    QVariantMap dict = shortcutDict(10, QStringLiteral("Elsewhere"), {Ref {1}});
    dict.insert(QStringLiteral("cutcontexts"),
        QVariantList {QVariantMap {{QStringLiteral("cutcontextID"), 5}, {QStringLiteral("cutcontextactive"), true}}});
    load({action(1)}, {dict});
    auto s = shortcut(10);
    EXPECT_FALSE(s->isActive());
    s->runObject();
    QTest::qWait(100);
    EXPECT_EQ(starts(1), 0);
    s->setObjectActivated(true);
    ASSERT_TRUE(runToEnd(s));
    EXPECT_EQ(starts(1), 1);
}

// ---- Errors during an action's work and stop-and-edit ----

TEST_F(Runner, ActionAsksWhetherToGoOnAfterAnError)
{
    struct Case
    {
        const char *name;
        int answer;
        QString end;
        bool nextRuns;
    };
    const Case cases[] = {
        {"continue", 0, QStringLiteral("end 1 0 ok"), true},
        {"stop", 1, QStringLiteral("end 1 0 stopped after error"), false},
        {"stop and edit, no editor", -1, QStringLiteral("end 1 0 stopped after error"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_log);
        alerts->shown.clear();
        alerts->answers = {c.answer};
        load({action(1, {behaviour("ask", QStringLiteral("step 2 failed"))}), action(2)},
            {shortcutDict(10, QStringLiteral("Ask"), {Ref {1}, Ref {2}})});
        ASSERT_TRUE(runToEnd(shortcut(10)));
        ASSERT_EQ(alerts->shown.size(), 1);
        EXPECT_EQ(alerts->shown.first().title, QStringLiteral("Error in the action “Action 1”"));
        EXPECT_EQ(alerts->shown.first().message, QStringLiteral("step 2 failed"));
        EXPECT_TRUE(log().contains(c.end)) << qPrintable(log().join('\n'));
        EXPECT_EQ(starts(2), c.nextRuns ? 1 : 0);
    }
}

TEST_F(Runner, StopAndEditHandsTheActionToTheEditor)
{
    qova::Bundle::setMainBundlePath(RunnerEnvironment::editorBundle);
    const QString handOff = RunnerEnvironment::objects + QStringLiteral("/objecttoedit.plist");
    QFile::remove(handOff);
    QFile::remove(RunnerEnvironment::standInLog);
    load({action(7, {fails()}), action(2)}, {shortcutDict(10, QStringLiteral("Edit"), {Ref {7, 0, 6}, Ref {2}})});

    // No editor running: the hand-off file, then the editor is started.
    alerts->answers = {-1};
    ASSERT_TRUE(runToEnd(shortcut(10)));
    EXPECT_EQ(qova::PropertyList::readDictionaryFile(handOff).value(QStringLiteral("actiontoedit")).toList(),
        QVariantList {qint64(7)});
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return countLines(RunnerEnvironment::standInLog, QStringLiteral("started")) == 1; }, 10000));
    EXPECT_EQ(starts(2), 0);
    for (const QString &line : readLines(RunnerEnvironment::standInLog)) {
        if (line.startsWith(QLatin1String("started ")))
            ::kill(pid_t(line.mid(8).toLongLong()), SIGKILL);
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            return !QDBusConnection::sessionBus().interface()->isServiceRegistered(
                QStringLiteral("org.qova.QovaEditor"));
        },
        5000));

    // The editor runs (this process owns its name): "editaction" is posted instead.
    QFile::remove(handOff);
    ASSERT_TRUE(QDBusConnection::sessionBus().registerService(QStringLiteral("org.qova.QovaEditor")));
    QVariantList posted;
    auto &center = qova::DistributedNotificationCenter::defaultCenter();
    auto token = center.addObserver(
        QStringLiteral("QVLauncherNotification"), [&](const QString &, const QVariantMap &info) { posted << info; });
    alerts->answers = {-1};
    ASSERT_TRUE(runToEnd(shortcut(10)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !posted.isEmpty(); }, 30000));
    center.removeObserver(token);
    QDBusConnection::sessionBus().unregisterService(QStringLiteral("org.qova.QovaEditor"));
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.first().toMap().value(QStringLiteral("action")).toString(), QStringLiteral("editaction"));
    EXPECT_EQ(posted.first().toMap().value(QStringLiteral("param0")).toLongLong(), 7);
    EXPECT_FALSE(QFile::exists(handOff));
}

// ---- Tester ----

TEST_F(Runner, TestedActionShowsItsErrorOnceAndOverlappingTestsShareNothing)
{
    auto &tester = QVTester::sharedTester();
    tester.runActionInThread(action(1, {behaviour("sleep", 30)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return starts(1) == 1; }, 30000));
    tester.runActionInThread(action(2));
    tester.runActionInThread(action(3, {fails(QStringLiteral("no such file"))}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts->shown.size() == 1; }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tester.runningTests() == 1; }, 30000));
    EXPECT_EQ(alerts->shown.first().title, QStringLiteral("Error in the action “Action 3”"));
    EXPECT_EQ(alerts->shown.first().message, QStringLiteral("no such file"));
    EXPECT_EQ(alerts->shown.first().button1, QStringLiteral("OK"));
    EXPECT_TRUE(alerts->shown.first().button2.isEmpty());

    // "stopshortcuts" reaches the test still running.
    QVEngineHooks::shared().shortcuts->stopAllShortcuts();
    EXPECT_TRUE(QTest::qWaitFor([&] { return tester.runningTests() == 0; }, 30000));
    EXPECT_EQ(countLines(m_log, QStringLiteral("end 1 0 stopped")), 1);
    // Stopped on purpose: no error alert for it.
    QTest::qWait(50);
    EXPECT_EQ(alerts->shown.size(), 1);
    // An action whose plug-in is not loaded is not tested at all.
    alerts->shown.clear();
    tester.runActionInThread(actionDict(9, QStringLiteral("Ghost"), {}, QStringLiteral("NoSuchShortcut")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tester.runningTests() == 0; }, 30000));
    QTest::qWait(50);
    EXPECT_TRUE(alerts->shown.isEmpty());
}

TEST_F(Runner, TestedShortcutRunsLikeARealOneAndCanBeStopped)
{
    auto &tester = QVTester::sharedTester();
    const QVariantMap payload {{QStringLiteral("exportedshortcuts"),
                                   shortcutDict(20, QStringLiteral("Tried"), {Ref {1, 0, 1}, Ref {2}, Ref {3}}, 2, 0)},
        // Action 2 is not sent; a class that is not loaded is left out.
        {QStringLiteral("exportedactions"),
            QVariantList {action(1, {fails()}), action(3),
                actionDict(4, QStringLiteral("Ghost"), {}, QStringLiteral("NoSuchShortcut"))}}};
    tester.runShortcutInThread(payload);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tester.runningTests() == 0; }, 10000));
    EXPECT_EQ(starts(1), 2);
    EXPECT_EQ(starts(3), 2);
    EXPECT_EQ(reportLinesAtLeast(2).size(), 2);
    // Tests are not remembered as run last.
    EXPECT_EQ(QVRunServices::shared().lastCutAction1(), nullptr);

    // Repeating until stopped: "stopshortcuts" ends it.
    tester.runShortcutInThread(
        {{QStringLiteral("exportedshortcuts"), shortcutDict(21, QStringLiteral("Forever"), {Ref {5}}, -1, 0.01)},
            {QStringLiteral("exportedactions"), QVariantList {action(5)}}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return starts(5) >= 2; }, 30000));
    QVEngineHooks::shared().shortcuts->stopAllShortcuts();
    EXPECT_TRUE(QTest::qWaitFor([&] { return tester.runningTests() == 0; }, 30000));
}

TEST_F(Runner, StopRightAfterATestRequestStopsTheTest)
{
    // The stop comes right after the requests, often before the tests' threads have begun. The
    // tests are registered and the shortcut's run claimed when the requests return, so the stop
    // reaches them wherever their threads are: without it they would run for ever.
    auto &tester = QVTester::sharedTester();
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        tester.runShortcutInThread({{QStringLiteral("exportedshortcuts"),
                                        shortcutDict(22, QStringLiteral("Raced"), {Ref {1, 0, 0, 60}}, -1, 0)},
            {QStringLiteral("exportedactions"), QVariantList {action(1, {behaviour("sleep", 30)})}}});
        tester.runActionInThread(action(2, {behaviour("sleep", 30)}));
        QVEngineHooks::shared().shortcuts->stopAllShortcuts();
        ASSERT_TRUE(QTest::qWaitFor([&] { return tester.runningTests() == 0; }, 30000));
    }
    // What began before the stop ended by it; nothing began after it.
    EXPECT_LE(starts(1), 5);
    EXPECT_EQ(countLines(m_log, QStringLiteral("end 1")), starts(1));
    EXPECT_EQ(countLines(m_log, QStringLiteral("end 2")), starts(2));
    for (const QString &line : log())
        EXPECT_TRUE(line.startsWith(QLatin1String("start")) || line.endsWith(QLatin1String("stopped")))
            << qPrintable(line);
    EXPECT_TRUE(alerts->shown.isEmpty());
}

// ---- Last-run slots ----

TEST_F(Runner, LastRunSlotsRememberTheLastTwoShortcutsStarted)
{
    load({action(1), action(2, {}, {{QStringLiteral("addtorecent"), false}})},
        {shortcutDict(10, QStringLiteral("One"), {Ref {1}}), shortcutDict(11, QStringLiteral("Two"), {Ref {1}}),
            shortcutDict(12, QStringLiteral("Quiet"), {Ref {2}})});
    auto &services = QVRunServices::shared();
    services.runLastCutAction1(); // nothing recorded: nothing happens
    ASSERT_TRUE(runToEnd(shortcut(10)));
    ASSERT_TRUE(runToEnd(shortcut(11)));
    ASSERT_TRUE(runToEnd(shortcut(12)));
    EXPECT_EQ(services.lastCutAction1(), shortcut(11));
    EXPECT_EQ(services.lastCutAction2(), shortcut(10));

    // Running a remembered shortcut again leaves the slots as they are.
    const int before = shortcut(10)->finishedRuns();
    services.runLastCutAction2();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shortcut(10)->finishedRuns() > before; }, 30000));
    EXPECT_EQ(services.lastCutAction1(), shortcut(11));

    // A reload of the objects empties them.
    QVEngineFolders::shared().readPrefs();
    EXPECT_EQ(services.lastCutAction1(), nullptr);
    EXPECT_EQ(services.lastCutAction2(), nullptr);
}

// ---- One action run ----

TEST(ActionRun, StopHandlersAreCalledOnceAndNeverAfterRemoval)
{
    auto action = std::make_shared<QVAction>();
    auto run = std::make_shared<QVActionRun>(action, QVActionRun::Owner {});
    int first = 0, removed = 0, late = 0;
    run->addStopHandler([&] { ++first; });
    const quint64 token = run->addStopHandler([&] { ++removed; });
    run->removeStopHandler(token);
    EXPECT_TRUE(run->canGoRunning());
    EXPECT_FALSE(run->waitForStop(std::chrono::milliseconds(10)));
    run->stop();
    run->stop();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(removed, 0);
    EXPECT_FALSE(run->canGoRunning());
    EXPECT_TRUE(run->waitForStop(std::chrono::milliseconds(10)));
    // Added to a stopped run: called at once.
    run->addStopHandler([&] { ++late; });
    EXPECT_EQ(late, 1);
    // Reports of another action are not this run's.
    run->setActionTerminatesWithoutError(std::make_shared<QVAction>());
    // A stopped run that does not report in time ended by the stop, not by its time limit.
    EXPECT_EQ(run->waitForReport(std::chrono::steady_clock::now()), QVActionRun::Outcome::Stopped);
}

// ---- Where objects die ----

// Records the thread that destroys it; runs until released, past its 0.1 s limit.
struct DeathRecord
{
    std::atomic<bool> release {false};
    std::atomic<QThread *> actionGone {nullptr};
    std::atomic<QThread *> shortcutGone {nullptr};
};

class ProbeAction : public QVAction
{
public:
    explicit ProbeAction(DeathRecord &record)
        : m_record(record)
    {
    }
    ~ProbeAction() override { m_record.actionGone = QThread::currentThread(); }
    double runDelay() const override { return 0.1; }

protected:
    std::optional<QString> runActionFromObject(QVActionRunner &) override
    {
        while (!m_record.release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return std::nullopt;
    }

private:
    DeathRecord &m_record;
};

class ProbeShortcut : public QVShortcut
{
public:
    static std::shared_ptr<ProbeShortcut> make(DeathRecord &record, std::shared_ptr<QVAction> action)
    {
        std::shared_ptr<ProbeShortcut> shortcut(new ProbeShortcut(record));
        shortcut->m_action = std::move(action);
        shortcut->readDictionary(shortcutDict(50, QStringLiteral("Probe"), {Ref {1}}), false);
        shortcut->m_action.reset();
        return shortcut;
    }
    ~ProbeShortcut() override { m_record.shortcutGone = QThread::currentThread(); }

protected:
    std::shared_ptr<QVAction> actionForReference(quint32) const override { return m_action; }
    bool recordsLastRun() const override { return false; }

private:
    explicit ProbeShortcut(DeathRecord &record)
        : m_record(record)
    {
    }
    DeathRecord &m_record;
    std::shared_ptr<QVAction> m_action;
};

TEST(ObjectLifetime, ShortcutAndActionLetGoDuringARunAreDestroyedOnTheMainThread)
{
    // The store lets the shortcut and its action go while the run is under way, and the action
    // outlives the run: the last references are the run thread's and the action thread's.
    DeathRecord record;
    {
        auto action = std::make_shared<ProbeAction>(record);
        auto shortcut = ProbeShortcut::make(record, action);
        ASSERT_EQ(shortcut->actionsArray().size(), 1u);
        shortcut->setObjectActivated(true);
        shortcut->runObject();
        ASSERT_TRUE(shortcut->isRunning());
    }
    // The run ends at the action's limit; the action still works.
    QTest::qWait(400);
    EXPECT_EQ(record.shortcutGone.load(), nullptr);
    EXPECT_EQ(record.actionGone.load(), nullptr);
    record.release = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return record.actionGone && record.shortcutGone; }, 10000));
    QThread *const main = QCoreApplication::instance()->thread();
    EXPECT_EQ(record.shortcutGone.load(), main);
    EXPECT_EQ(record.actionGone.load(), main);
}

} // namespace
