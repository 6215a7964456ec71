// Application and system events in the engine, in process: the workspace events over a fake
// desktop and fake power management, the launchers manager's dispatch, the holds that keep the
// system waiting while sleep and shut-down shortcuts run, and the front given back after alerts.
#include "../engine_launchers/LauncherTestSupport.h"
#include "../power/SystemBusFixture.h"

#include "QVAlertService.h"
#include "QVLauncher.h"
#include "QVLaunchersManager.h"
#include "QVReportWindow.h"
#include "QVRunServices.h"
#include "QVUtility.h"
#include "QVWorkspaceEvents.h"

#include <ApplicationWatcher.h>
#include <NotificationCenter.h>
#include <testing/FakeApplicationSource.h>
#include <testing/FakePowerEvents.h>
#include <testing/FakeProcessTable.h>

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

using namespace qova;
using namespace std::chrono_literals;

namespace {

// In milliseconds. The sleep tests count on 200: a hold let go at 1200 + kPoll is followed by a
// wake logged as "wake@1400".
constexpr int kPoll = QVLaunchersManager::kPowerWaitPollMsec;

struct LauncherSpec
{
    quint32 id;
    int type; // 2 application, 3 system
    int event;
    QString application; // type 2; empty: no "launcherapplicationapp"
    QString object;
};

// Builds the dictionary that setLaunchers reads, with the event stored under a key that depends on
// the type: {1, Application, 0, "gedit"} gives launchertype 2 and params {launcherapplicationtype:
// 0, launcherapplicationapp: "gedit"}. A system launcher gets launchersystemtype and no
// application.
QVariantMap launcherDict(const LauncherSpec &spec)
{
    QVariantMap params;
    if (spec.type == QVLauncher::Application) {
        params.insert("launcherapplicationtype", spec.event);
        // An empty name leaves the key out altogether, so launchers 7 and 8 stand for stored
        // launchers that have no application at all, not for ones with an empty text.
        if (!spec.application.isEmpty())
            params.insert("launcherapplicationapp", spec.application);
    } else {
        params.insert("launchersystemtype", spec.event);
    }
    return {{"launcherID", spec.id}, {"launchertype", spec.type}, {"launcherparams", params}};
}

// Order matters here. Launchers 1 and 2, and 10 and 11, share an event, and the tests expect the
// earlier of each pair to run alone. Tests also pick rows by index: kStore[0] is launcher 1 and
// kStore[11] is launcher 12, the sleep one. A row inserted in between shifts these.
const QList<LauncherSpec> kStore {
    {1, QVLauncher::Application, 0, "gedit", "launch-gedit"},
    {2, QVLauncher::Application, 0, "gedit", "launch-gedit-again"},
    {3, QVLauncher::Application, 1, "gedit", "quit-gedit"},
    {4, QVLauncher::Application, 2, "Mail", "front-mail"},
    {5, QVLauncher::Application, 3, "Mail", "left-mail"},
    {6, QVLauncher::Application, 2, "Safari", "front-safari"},
    {7, QVLauncher::Application, 2, "", "front-no-application"},
    {8, QVLauncher::Application, 3, "", "left-no-application"},
    {9, QVLauncher::System, 0, "", "boot"},
    {10, QVLauncher::System, 2, "", "wake"},
    {11, QVLauncher::System, 2, "", "wake-again"},
    {12, QVLauncher::System, 1, "", "sleep"},
    {13, QVLauncher::System, 3, "", "shutdown"},
};

// The manager and the workspace events on a private centre, over a fake desktop and fake power
// management. Time is virtual unless realTime: then the manager's waits are Qt timers.
struct Rig
{
    // In real time clock stays null, and the recording objects then log every run as "@0". With
    // virtual time clock and scheduler are the same object, so advancing clock drives the
    // manager's waits.
    explicit Rig(bool realTime = false)
    {
        if (realTime)
            scheduler = std::make_shared<QVQtScheduler>();
        else
            scheduler = clock = std::make_shared<VirtualScheduler>();
        QVLaunchersManager::Services services;
        services.scheduler = scheduler;
        services.center = &center;
        // The capture copies the shared pointer, so the fake power management lives as long as the
        // manager's services do. The workspace events below get the same fake, so an announcement
        // and the hold it leads to meet in one place.
        services.holdPower = [power = power](PowerEvent event) {
            return power->hold(event);
        };
        manager = std::make_shared<QVLaunchersManager>(std::move(services));

        watcher = std::make_shared<ApplicationWatcher>(source, table);
        // 100 is the engine's own process in these tests. A window of that process coming to the
        // front is not reported as a change of the front application.
        watcher->setOwnProcessId(100);
        QVWorkspaceEvents::Services events;
        events.watcher = watcher;
        events.power = power;
        events.center = &center;
        // The limit is read through this at each call, so a test may change powerOffLimit after
        // the rig is built. The captured this also means that a rig must stay where it was
        // constructed.
        events.powerOffLimit = [this] {
            return powerOffLimit;
        };
        // A weak pointer keeps the workspace events from owning the manager. Once the manager is
        // gone the answer is that no shut-down launcher is running.
        std::weak_ptr<QVLaunchersManager> weak = manager;
        events.shutdownLaunchersRunning = [weak] {
            const auto held = weak.lock();
            return held && held->isWaitingBeforeShutdown();
        };
        events.deactivateKeyCombo = [this] {
            return keyCombo;
        };
        events.setAllHotkeysActivated = [this](bool on) {
            switches.append(on);
        };
        workspace = std::make_shared<QVWorkspaceEvents>(std::move(events));
        workspace->observeWorkspace();
        workspace->registerForSleepNotifications();
    }
    // The launchers hold plain pointers to the recording objects, and objects, declared last, is
    // the first member destroyed. Emptying the launchers here unlinks those pointers while they
    // are still valid.
    ~Rig() { manager->resetLaunchers(); }

    // Replaces the manager's launchers and links a recording object to each. The launchers must be
    // set first, because launcherWithID finds only what setLaunchers has created. Objects are kept
    // by name: two specs with the same name, or a second load, share one object, which keeps the
    // ID of the spec that created it.
    void load(const QList<LauncherSpec> &specs)
    {
        QVariantList array;
        for (const auto &spec : specs)
            array.append(launcherDict(spec));
        manager->setLaunchers(array);
        for (const auto &spec : specs) {
            auto &object = objects[spec.object];
            if (!object)
                object = std::make_unique<RecordingObject>(spec.object, &log, clock.get(), spec.id);
            manager->launcherWithID(spec.id)->addLinkedObject(object.get());
        }
    }
    // The name must have been loaded: at throws std::out_of_range for an unknown one instead of
    // adding a null object.
    RecordingObject &object(const QString &name) { return *objects.at(name); }

    std::shared_ptr<VirtualScheduler> clock;
    std::shared_ptr<QVLauncherScheduler> scheduler;
    NotificationCenter center;
    std::shared_ptr<qova::FakePowerEvents> power = std::make_shared<qova::FakePowerEvents>();
    qova::testing::FakeApplicationSource source;
    qova::testing::FakeProcessTable table;
    std::shared_ptr<ApplicationWatcher> watcher;
    std::shared_ptr<QVLaunchersManager> manager;
    std::shared_ptr<QVWorkspaceEvents> workspace;
    std::chrono::milliseconds powerOffLimit {5000};
    bool keyCombo = false;
    // One entry for each call, in order, so a repeated or missing switch shows up as well as a
    // wrong value.
    QList<bool> switches;
    QStringList log;
    std::map<QString, std::unique_ptr<RecordingObject>> objects;
};

// ---- Dispatch of application and system notifications ----

struct DispatchCase
{
    const char *name;
    const char *notification;
    QVariantMap userInfo;
    QStringList expected;
};

class Dispatch : public ::testing::TestWithParam<DispatchCase>
{
};

TEST_P(Dispatch, RunsTheFirstMatchingLauncherOnly)
{
    Rig rig;
    rig.load(kStore);
    // The post comes from the main thread and the launchers have run by the time it returns, which
    // is why the log can be compared at once. Virtual time has not moved, hence "@0" in the
    // expected lines.
    rig.center.post(QLatin1String(GetParam().notification), GetParam().userInfo);
    EXPECT_EQ(rig.log, GetParam().expected);
}

const QString kApp = QStringLiteral("AppPathName");
const QString kLast = QStringLiteral("LastFrontApp");
const QString kNew = QStringLiteral("NewFrontApp");

// The notification names must match the engine's strings letter for letter, including the spelling
// "Notifcation". The name cases fix the matching rule: "gedit.app" counts as "gedit", while
// "gedit-2" does not. On a front change the launcher of the application left runs before that of
// the new one, and a report without LastFrontApp runs nothing, even though launcher 4 waits for
// Mail.
INSTANTIATE_TEST_SUITE_P(EngineEvents, Dispatch,
    ::testing::Values(DispatchCase {"Launched", "AfterLaunchAppNotifcation", {{kApp, "gedit"}}, {"launch-gedit@0"}},
        DispatchCase {
            "LaunchedWithAppExtension", "AfterLaunchAppNotifcation", {{kApp, "gedit.app"}}, {"launch-gedit@0"}},
        DispatchCase {"OtherApplication", "AfterLaunchAppNotifcation", {{kApp, "gedit-2"}}, {}},
        DispatchCase {"Terminated", "AfterTerminateAppNotifcation", {{kApp, "gedit"}}, {"quit-gedit@0"}},
        DispatchCase {"FrontLeftThenBecame", "FrontAppChangedNotification", {{kLast, "Mail.app"}, {kNew, "Safari.app"}},
            {"left-mail@0", "front-safari@0"}},
        // The watcher's first report has no previous application: no launcher is for "none".
        DispatchCase {
            "FirstFrontReport", "FrontAppChangedNotification", {{kLast, ""}, {kNew, "Mail"}}, {"front-mail@0"}},
        DispatchCase {"NameNotAText", "AfterLaunchAppNotifcation", {{kApp, 7}}, {}},
        DispatchCase {"NameMissing", "AfterTerminateAppNotifcation", {}, {}},
        DispatchCase {"FrontNameMissing", "FrontAppChangedNotification", {{kNew, "Mail"}}, {}},
        DispatchCase {"Boot", "BootNotification", {}, {"boot@0"}},
        DispatchCase {"WakeFirstOfTwo", "WakeFromSleepNotification", {}, {"wake@0"}},
        DispatchCase {"Sleep", "GoToSleepNotification", {}, {"sleep@0"}},
        DispatchCase {"Shutdown", "ShutdownNotification", {}, {"shutdown@0"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EngineEvents, NotificationPostedOffTheMainThreadIsHandledOnIt)
{
    Rig rig;
    rig.load(kStore);
    QThread *ranOn = nullptr;
    struct Probe : RecordingObject
    {
        using RecordingObject::RecordingObject;
        // Points at the test's own variable, so the thread is still known after the run and null
        // means that the object has not run yet.
        QThread **ranOn = nullptr;
        void runObject() override
        {
            *ranOn = QThread::currentThread();
            RecordingObject::runObject();
        }
    } probe("probe", &rig.log, nullptr);
    probe.ranOn = &ranOn;
    rig.manager->launcherWithID(1)->addLinkedObject(&probe);
    // The poster is joined before the main thread handles events again. A handler run directly on
    // the posting thread would already have stored that other thread in ranOn, and the last check
    // would fail.
    std::thread([&] { rig.center.post("AfterLaunchAppNotifcation", {{kApp, "gedit"}}); }).join();
    // Waiting this way runs the event loop, which the queued notification needs in order to
    // arrive. A plain sleep would block it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ranOn != nullptr; }, 2000));
    EXPECT_EQ(ranOn, QThread::currentThread());
}

// ---- Sleep: the system waits while the sleep launcher's shortcuts run ----

TEST(EngineSleep, HeldUntilTheShortcutsEndedThenOnePeriodMore)
{
    Rig rig;
    rig.load(kStore);
    // Makes the object count as running until the test clears m_running. It has to be set before
    // the announcement, which runs the object at once.
    rig.object("sleep").m_runsUntilStopped = true;

    rig.power->announceSleep();
    EXPECT_EQ(rig.log, QStringList {"sleep@0"});
    EXPECT_TRUE(rig.power->isWaiting(PowerEvent::Sleep));
    EXPECT_TRUE(rig.manager->isWaitingBeforeSleep());

    rig.clock->advanceTo(1000);
    EXPECT_TRUE(rig.power->isWaiting(PowerEvent::Sleep));
    // The check due at 1000 has already been made by advanceTo(1000), so the end is first noticed
    // at 1200 and the hold goes at 1400. The checks at 1399 and 1400 pin that moment from both
    // sides.
    rig.object("sleep").m_running = false; // the shortcut's run ended at 1000
    rig.clock->advanceTo(1200 + kPoll - 1); // seen at 1200, let go one period later
    EXPECT_TRUE(rig.power->isWaiting(PowerEvent::Sleep));
    rig.clock->advanceTo(1200 + kPoll);
    EXPECT_FALSE(rig.power->isWaiting(PowerEvent::Sleep));
    EXPECT_EQ(rig.power->timesLetGo(PowerEvent::Sleep), 1);
    EXPECT_FALSE(rig.manager->isWaitingBeforeSleep());

    rig.power->announceWake();
    EXPECT_EQ(rig.log.last(), QStringLiteral("wake@1400"));
}

TEST(EngineSleep, NothingToWaitFor)
{
    // No sleep launcher: the system goes on as soon as the notice has been delivered.
    {
        Rig rig;
        // Launcher 1 waits for an application, so the store is not empty but holds nothing for
        // sleep.
        rig.load({kStore[0]});
        rig.power->announceSleep();
        EXPECT_FALSE(rig.power->isWaiting(PowerEvent::Sleep));
        EXPECT_EQ(rig.power->timesLetGo(PowerEvent::Sleep), 1);
    }
    // A sleep launcher whose object is no shortcut (a menu): let go after one period.
    {
        Rig rig;
        rig.load({kStore[11]});
        rig.power->announceSleep();
        EXPECT_EQ(rig.log, QStringList {"sleep@0"});
        rig.clock->advanceTo(kPoll - 1);
        EXPECT_TRUE(rig.power->isWaiting(PowerEvent::Sleep));
        rig.clock->advanceTo(kPoll);
        EXPECT_FALSE(rig.power->isWaiting(PowerEvent::Sleep));
    }
}

TEST(EngineSleep, ObjectsReloadedDuringTheWaitLetTheSystemGo)
{
    Rig rig;
    rig.load(kStore);
    rig.object("sleep").m_runsUntilStopped = true;
    rig.power->announceSleep();
    // The objects are read again: the old launchers are emptied, the object unlinked.
    rig.manager->resetLaunchers();
    // The object was never stopped, so only the unlinking can end the wait. Two periods, 400 ms,
    // cover one check that finds nothing running and the further period before the hold is let go.
    rig.clock->advanceTo(2 * kPoll);
    EXPECT_FALSE(rig.power->isWaiting(PowerEvent::Sleep));
}

// ---- Shut-down: at logind's announcement and at quit ----

TEST(EngineShutdown, QuitWithoutPowerOffRunsNothing)
{
    // beforeShutdown blocks until its wait is over, and nothing could advance a virtual clock
    // meanwhile, so the shut-down tests use Qt timers.
    Rig rig(true);
    rig.load(kStore);
    QElapsedTimer timer;
    timer.start();
    rig.workspace->beforeShutdown();
    // Quit lingers for about half a second even with no power-off announced. The bound of 450
    // leaves room for timer inaccuracy. The shut-down launcher is loaded, so the empty log shows
    // that quitting alone does not run it.
    EXPECT_GE(timer.elapsed(), 450);
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(rig.log.isEmpty());
}

TEST(EngineShutdown, AnnouncedPowerOffRunsTheLaunchersOnceAndQuitWaitsForThem)
{
    Rig rig(true);
    rig.load(kStore);
    rig.object("shutdown").m_runsUntilStopped = true;

    rig.power->announcePowerOff();
    EXPECT_EQ(rig.log, QStringList {"shutdown@0"});
    EXPECT_TRUE(rig.power->isWaiting(PowerEvent::PowerOff));

    // Fires inside beforeShutdown, which therefore has to keep handling events while it waits.
    QTimer::singleShot(400, [&] { rig.object("shutdown").m_running = false; });
    QElapsedTimer timer;
    timer.start();
    rig.workspace->beforeShutdown();
    // The end at 400 is noticed at a check no earlier than that, and one more period follows: at
    // least 400 + 200 = 600 ms.
    EXPECT_GE(timer.elapsed(), 400 + kPoll);
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_EQ(rig.log, QStringList {"shutdown@0"});
    EXPECT_FALSE(rig.power->isWaiting(PowerEvent::PowerOff));
    EXPECT_EQ(rig.power->timesLetGo(PowerEvent::PowerOff), 1);
}

TEST(EngineShutdown, PowerOffAnnouncedDuringTheQuitWait)
{
    Rig rig(true);
    rig.load(kStore);
    rig.object("shutdown").m_runsUntilStopped = true;
    // At 100 ms the quit wait is already under way. The launcher must still run, and the wait must
    // stretch past its usual half second or so.
    QTimer::singleShot(100, [&] { rig.power->announcePowerOff(); });
    QTimer::singleShot(500, [&] { rig.object("shutdown").m_running = false; });
    rig.workspace->beforeShutdown();
    EXPECT_EQ(rig.log, QStringList {"shutdown@0"});
    // The timer at 500 ms clears this flag, so a quit that returned before the shortcut ended
    // would leave it true.
    EXPECT_FALSE(rig.object("shutdown").m_running);
    EXPECT_FALSE(rig.power->isWaiting(PowerEvent::PowerOff));
}

TEST(EngineShutdown, QuitWaitEndsAtTheSystemsLimit)
{
    Rig rig(true);
    // Takes effect although the rig is already built, as the limit is asked for when needed. The
    // bounds below allow for timer inaccuracy around 300 ms.
    rig.powerOffLimit = 300ms;
    rig.load(kStore);
    rig.object("shutdown").m_runsUntilStopped = true;
    rig.power->announcePowerOff();
    QElapsedTimer timer;
    timer.start();
    rig.workspace->beforeShutdown(); // the shortcut never ends
    EXPECT_GE(timer.elapsed(), 250);
    EXPECT_LT(timer.elapsed(), 1500);
    rig.object("shutdown").m_running = false;
}

TEST(EngineShutdown, CancelledPowerOffRunsNothingAtQuitAndANewOneRunsAgain)
{
    Rig rig(true);
    rig.load(kStore);
    rig.power->announcePowerOff();
    rig.power->cancelPowerOff();
    // Cancelling also clears the mark that the launchers have run for this power-off. Without that
    // the second announcement below would run nothing, and the log would keep a single line.
    EXPECT_FALSE(rig.workspace->isShuttingDown());
    rig.workspace->beforeShutdown();
    EXPECT_EQ(rig.log, QStringList {"shutdown@0"});
    rig.power->announcePowerOff();
    EXPECT_EQ(rig.log, (QStringList {"shutdown@0", "shutdown@0"}));
}

// ---- Applications, the front application and the editor's switch ----

struct Posted
{
    QStringList lines;
    bool allOnMainThread = true;
};

// Adds observers that write each application notification into posted as one line of text. They
// keep a reference to posted, so it must outlive every post on this centre.
void record(NotificationCenter &center, Posted &posted)
{
    for (const char *name :
        {"AfterLaunchAppNotifcation", "AfterTerminateAppNotifcation", "FrontAppChangedNotification"}) {
        center.addObserver(QLatin1String(name), [&posted](const QString &name, const QVariantMap &info) {
            // Once false it stays false, so a single delivery on another thread is enough to fail
            // the test.
            posted.allOnMainThread &= QThread::currentThread() == qApp->thread();
            // A front change gives "front 'gedit'->'Qova Editor'". For the others the name is cut
            // before "App", so "AfterLaunchAppNotifcation" with gedit gives "AfterLaunch gedit".
            if (name == QLatin1String("FrontAppChangedNotification"))
                posted.lines << QStringLiteral("front '%1'->'%2'")
                                    .arg(info.value(kLast).toString(), info.value(kNew).toString());
            else
                posted.lines << name.left(name.indexOf(QLatin1String("App"))) + QLatin1Char(' ')
                        + info.value(kApp).toString();
        });
    }
}

// The desktop's reports reach the engine through the event loop.
void settle()
{
    QCoreApplication::sendPostedEvents();
}

TEST(EngineApplications, NotificationsAndTheEditorsHotKeySwitch)
{
    Rig rig;
    rig.load(kStore);
    Posted posted;
    record(rig.center, posted);
    rig.table.add(101, "/usr/bin/gedit");
    rig.table.add(102, "/opt/Qova.app/Contents/MacOS/Qova Editor.app/Contents/MacOS/Qova Editor");
    rig.table.add(100, "/opt/Qova.app/Contents/MacOS/Qova"); // the engine itself
    const quint32 gedit = rig.source.addWindow(101);
    rig.workspace->startFrontAppWatcher();
    settle();
    rig.source.setActiveWindow(gedit);
    settle();

    // While this is set, the editor coming to the front switches the hot keys off and its leaving
    // switches them on again, so that a key being recorded does not also trigger something.
    rig.keyCombo = true; // the editor records a key
    const quint32 editor = rig.source.addWindow(102);
    rig.source.setActiveWindow(editor);
    settle();
    const QList<bool> editorInFront {false};
    EXPECT_EQ(rig.switches, editorInFront);
    // The engine's own window leaves the editor as the front application: no switch is made here,
    // and the expected lines go straight from the editor to gedit.
    rig.source.setActiveWindow(rig.source.addWindow(100)); // the engine's alert: no change
    settle();
    rig.source.setActiveWindow(gedit);
    settle();
    EXPECT_EQ(rig.switches, (QList<bool> {false, true}));
    rig.source.setActiveWindow(editor);
    settle();
    EXPECT_EQ(rig.switches, (QList<bool> {false, true, false}));
    // Cleared while the editor is in front. Leaving it then makes no switch call, so the list
    // still ends with the false from before.
    rig.keyCombo = false;
    rig.source.setActiveWindow(gedit);
    settle();
    EXPECT_EQ(rig.switches, (QList<bool> {false, true, false}));
    // Quitting the front application gives two reports, the termination first and then a front
    // change to an empty name.
    rig.source.quitProcess(101);
    settle();

    EXPECT_EQ(posted.lines,
        (QStringList {"AfterLaunch gedit", "front ''->'gedit'", "AfterLaunch Qova Editor",
            "front 'gedit'->'Qova Editor'", "front 'Qova Editor'->'gedit'", "front 'gedit'->'Qova Editor'",
            "front 'Qova Editor'->'gedit'", "AfterTerminate gedit", "front 'gedit'->''"}));
    EXPECT_TRUE(posted.allOnMainThread);
    // The workspace is watched from the rig's start: gedit's launch and quit run their launchers
    // (the first launcher of an event only).
    EXPECT_EQ(rig.log, (QStringList {"launch-gedit@0", "quit-gedit@0"}));
}

TEST(EngineApplications, AlertsAndTheReportWindowGiveTheFrontBack)
{
    Rig rig;
    rig.table.add(101, "/usr/bin/gedit");
    const quint32 gedit = rig.source.addWindow(101);
    rig.workspace->startFrontAppWatcher();
    settle();
    rig.source.setActiveWindow(gedit);
    settle();

    // The alert and the report window find the workspace events through this installed instance,
    // which is shared by the whole process.
    QVWorkspaceEvents::install(rig.workspace);
    auto alerts = std::make_shared<QVScriptedAlertService>();
    QVAlertService::install(alerts);
    EXPECT_EQ(QVUtility::sharedUtility()->runAlertPanelWithTitle("Title", "Message", "OK"), 1);
    // Stops the test if there is no request, because first() must not be called on an empty list.
    ASSERT_EQ(rig.source.activationRequests().size(), 1);
    EXPECT_EQ(rig.source.activationRequests().first().window, gedit);

    {
        QVReportWindow window;
        window.show();
        window.close();
    }
    EXPECT_EQ(rig.source.activationRequests().size(), 2);

    // With no workspace events installed an alert still runs but asks for no activation, so the
    // count stays at 2. Both services are uninstalled by the end so that later tests in the
    // process do not meet them.
    QVWorkspaceEvents::install(nullptr);
    QVUtility::sharedUtility()->runAlertPanelWithTitle("Title", "Message", "OK");
    EXPECT_EQ(rig.source.activationRequests().size(), 2);
    QVAlertService::install(nullptr);
}

// ---- Administrator rights ----

TEST(EngineAdminRights, PrivilegedStepWaitsUntilAtMostOneAuxiliaryThreadRuns)
{
    // Has to be set before the utility looks for the system bus. Owning the PolicyKit name on the
    // private bus is what makes canRunAsAdmin answer true here, without a real polkit.
    qputenv("QOVA_SYSTEM_BUS_ADDRESS", test::privateSystemBusAddress().toUtf8());
    QDBusConnection polkit = QDBusConnection::connectToBus(test::privateSystemBusAddress(), "engine-fake-polkit");
    ASSERT_TRUE(polkit.registerService("org.freedesktop.PolicyKit1"));
    auto utility = QVUtility::sharedUtility();
    ASSERT_TRUE(utility->canRunAsAdmin());

    auto &services = QVRunServices::shared();
    // Two running auxiliary threads are one too many for the privileged step. The first stop below
    // brings the count from 2 to 1, which lets the step go on while one thread still runs.
    services.startAuxThread();
    services.startAuxThread();
    std::atomic<bool> started {false};
    std::thread step([&] {
        // startRunAsAdmin blocks, so started turns true only once the step has been let through.
        // It needs a thread of its own, or the test could not reach the stop that releases it.
        started = utility->startRunAsAdmin();
        utility->stopRunAsAdmin();
    });
    // Gives the step time to reach its wait. Without the pause, started could be false merely
    // because the thread had not begun.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(started);
    services.stopAuxThread();
    step.join();
    EXPECT_TRUE(started);
    // Balances the second start, so the shared count is back where it was for later tests.
    services.stopAuxThread();

    polkit.unregisterService("org.freedesktop.PolicyKit1");
    QDBusConnection::disconnectFromBus("engine-fake-polkit");
}

} // namespace
