// The logind backend against a fake logind on a private bus that plays the system bus: the
// delay inhibitors it holds, when it closes them, and what it does without logind or a bus.
#include "linux/LogindPowerEvents.h"
#include "FakeLogind.h"
#include "SystemBusFixture.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using qova::LogindPowerEvents;
using qova::PowerEvent;
using qova::PowerHold;
using qova::test::FakeLogind;
using qova::test::LogCapture;

namespace {

const QString kSleep = QStringLiteral("sleep");
const QString kShutdown = QStringLiteral("shutdown");

// The main thread is taken to be the one the application object lives on.
bool onMainThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Gives each test a fake logind of its own on the private bus. The fake lives on the main thread
// and answers calls from its event loop, so tests wait with QTest functions that keep events
// running; a plain sleep there would hold up the answers.
class LogindPowerEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        address = qova::test::privateSystemBusAddress();
        ASSERT_FALSE(address.isEmpty()) << "no private bus";
        logind = std::make_unique<FakeLogind>(address);
        ASSERT_TRUE(logind->isRegistered());
    }

    // A started backend once it holds both delay inhibitors.
    std::unique_ptr<LogindPowerEvents> startBackend(const QString &busAddress)
    {
        auto power = std::make_unique<LogindPowerEvents>(busAddress);
        EXPECT_TRUE(power->start());
        // start() can return before the inhibitors have arrived. Both sides are checked, because
        // the fake counts an inhibitor as held from the moment it makes the pipe, which is before
        // the backend has received it.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return logind->heldCount(kSleep) == 1 && logind->heldCount(kShutdown) == 1
                    && power->holdsInhibitor(PowerEvent::Sleep) && power->holdsInhibitor(PowerEvent::PowerOff);
            },
            5000));
        return power;
    }
    std::unique_ptr<LogindPowerEvents> startBackend() { return startBackend(address); }

    // Gives the backend up to 5 s to close its descriptor, and returns early once the pipe hangs
    // up.
    bool waitReleased(int index)
    {
        return QTest::qWaitFor([&] { return logind->isReleased(index); }, 5000);
    }

    QString address;
    // A backend made in a test body is a local, so it is destroyed before this fake.
    std::unique_ptr<FakeLogind> logind;
};

TEST_F(LogindPowerEventsTest, HoldsDelayInhibitorsBeforeSleepAndClosesTheSleepOneWhenTheEngineIsDone)
{
    auto power = startBackend();
    for (const auto &inhibitor : logind->inhibitors()) {
        EXPECT_EQ(inhibitor.mode, QStringLiteral("delay")) << qPrintable(inhibitor.what);
        EXPECT_EQ(inhibitor.who, QStringLiteral("Qova"));
        EXPECT_FALSE(inhibitor.why.isEmpty());
    }
    // Taken before the sleep, because lastIndex() would point to a newer inhibitor once one is
    // handed out.
    const int sleepIndex = logind->lastIndex(kSleep);
    EXPECT_TRUE(power->isAvailable());
    // The fake reports microseconds: its default of 5000000 is 5000 ms.
    EXPECT_EQ(power->maxDelay(), 5000ms);

    bool deliveredOnMain = false;
    // Stays -1 if the notice never comes, which differs from a notice that found 0 inhibitors
    // held.
    int heldAtNotice = -1;
    PowerHold hold;
    // A lambda connected without a context object runs on the thread that emits, so this records
    // where the backend emits its notice. The hold is taken inside the slot, before the emission
    // returns, since without a hold the sleep goes on right after the notice.
    QObject::connect(power.get(), &LogindPowerEvents::aboutToSleep, [&] {
        deliveredOnMain = onMainThread();
        heldAtNotice = logind->heldCount(kSleep);
        hold = power->holdSleep();
    });
    QSignalSpy sleeping(power.get(), &LogindPowerEvents::aboutToSleep);
    logind->emitPrepareForSleep(true);
    ASSERT_TRUE(sleeping.wait(5000));
    EXPECT_TRUE(deliveredOnMain);
    EXPECT_EQ(heldAtNotice, 1);
    ASSERT_TRUE(hold.isActive());

    // Events run during this wait, so a backend that closed the inhibitor too early would have the
    // time to do it.
    QTest::qWait(200);
    EXPECT_FALSE(logind->isReleased(sleepIndex)) << "closed while the engine still works";

    hold.release();
    EXPECT_TRUE(waitReleased(sleepIndex));
    EXPECT_FALSE(power->holdsInhibitor(PowerEvent::Sleep));
    EXPECT_EQ(logind->heldCount(kShutdown), 1) << "a sleep leaves the shutdown inhibitor alone";
    EXPECT_EQ(logind->inhibitCount(kSleep), 1) << "no new inhibitor before the wake";
}

// Nothing is connected to aboutToSleep, so no hold is taken and the inhibitor must close without a
// release.
TEST_F(LogindPowerEventsTest, WithNoHoldTheSleepGoesOnRightAfterTheNotice)
{
    auto power = startBackend();
    const int sleepIndex = logind->lastIndex(kSleep);
    logind->emitPrepareForSleep(true);
    EXPECT_TRUE(waitReleased(sleepIndex));
}

TEST_F(LogindPowerEventsTest, AHoldReleasedOnAWorkerThreadLetsTheSleepGoOn)
{
    auto power = startBackend();
    const int sleepIndex = logind->lastIndex(kSleep);
    std::atomic<bool> finish {false};
    std::thread worker;
    QObject::connect(power.get(), &LogindPowerEvents::aboutToSleep, [&] {
        // The hold is taken on the main thread and then belongs to the closure, so the worker is
        // the one that releases it. The closure is mutable because the release acts on its
        // captured hold.
        worker = std::thread([hold = power->holdSleep(), &finish]() mutable {
            while (!finish)
                std::this_thread::sleep_for(1ms);
            hold.release();
        });
    });
    logind->emitPrepareForSleep(true);
    // The slot assigns the worker, so a joinable thread means that the notice has arrived and the
    // hold is taken.
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker.joinable(); }, 5000));
    QTest::qWait(100);
    EXPECT_FALSE(logind->isReleased(sleepIndex));
    finish = true;
    // The main thread runs no events while it joins, so release() on the worker must return
    // without waiting for it. The inhibitor may then be closed later, which the next line allows
    // for.
    worker.join();
    EXPECT_TRUE(waitReleased(sleepIndex));
}

TEST_F(LogindPowerEventsTest, AHoldNeverReleasedEndsAtLogindsLimit)
{
    // Set before the backend starts, so this limit is in force whenever the backend asks for it.
    // 300000 microseconds are 300 ms.
    logind->setInhibitDelayMaxSec(300000); // 0.3 s
    auto power = startBackend();
    EXPECT_EQ(power->maxDelay(), 300ms);
    const int sleepIndex = logind->lastIndex(kSleep);
    PowerHold hold;
    QObject::connect(power.get(), &LogindPowerEvents::aboutToSleep, [&] { hold = power->holdSleep(); });
    // Started before the signal is sent, so the measured time includes the whole delay and cannot
    // come out shorter than a delay that was kept in full.
    QElapsedTimer clock;
    clock.start();
    logind->emitPrepareForSleep(true);
    ASSERT_TRUE(waitReleased(sleepIndex));
    EXPECT_GE(clock.elapsed(), 300) << "let go before the limit";
    // The test never released the hold; reaching the limit made it inactive.
    EXPECT_FALSE(hold.isActive());
}

TEST_F(LogindPowerEventsTest, AProgramStartedWhileHoldingDoesNotKeepTheInhibitor)
{
    auto power = startBackend();
    const int sleepIndex = logind->lastIndex(kSleep);
    PowerHold hold;
    QObject::connect(power.get(), &LogindPowerEvents::aboutToSleep, [&] { hold = power->holdSleep(); });
    logind->emitPrepareForSleep(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hold.isActive(); }, 5000));

    QProcess child;
    // The child outlasts the 5 s that waitReleased() allows. Had it inherited the descriptor, the
    // pipe would stay open for its 30 s and the check below would fail, even with the backend's
    // own copy closed.
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted(5000));
    hold.release();
    EXPECT_TRUE(waitReleased(sleepIndex));
    child.kill();
    child.waitForFinished(5000);
}

TEST_F(LogindPowerEventsTest, WakeEndsTheOldWaitAndTakesANewInhibitor)
{
    auto power = startBackend();
    const int firstSleep = logind->lastIndex(kSleep);
    // Each notice adds one hold, so holds[0] belongs to the first sleep and holds[1] to the
    // second.
    std::vector<PowerHold> holds;
    QObject::connect(power.get(), &LogindPowerEvents::aboutToSleep, [&] { holds.push_back(power->holdSleep()); });
    QSignalSpy woke(power.get(), &LogindPowerEvents::didWake);
    logind->emitPrepareForSleep(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return holds.size() == 1; }, 5000));

    // The engine still holds when the system comes back: that sleep is over all the same.
    logind->emitPrepareForSleep(false);
    ASSERT_TRUE(woke.wait(5000));
    // No hold was released here, so it is the wake that closes the first inhibitor.
    EXPECT_TRUE(waitReleased(firstSleep));
    EXPECT_FALSE(holds[0].isActive());
    // Two handed out and one held means that the old inhibitor is closed and its replacement is in
    // place.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return logind->inhibitCount(kSleep) == 2 && logind->heldCount(kSleep) == 1; }, 5000));
    const int secondSleep = logind->lastIndex(kSleep);

    // The old hold belongs to the old sleep: releasing it late leaves the new inhibitor held.
    holds[0].release();
    QTest::qWait(100);
    EXPECT_FALSE(logind->isReleased(secondSleep));

    logind->emitPrepareForSleep(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return holds.size() == 2; }, 5000));
    // The second sleep now waits for holds[1] alone; the late release of holds[0] must not have
    // counted towards it.
    EXPECT_FALSE(logind->isReleased(secondSleep));
    holds[1].release();
    EXPECT_TRUE(waitReleased(secondSleep));
}

// Follows a shutdown that is announced, held, let go and then called off. The cancel has to clear
// isPoweringOff() and bring a second shutdown inhibitor, so that a later shutdown can be delayed
// again.
TEST_F(LogindPowerEventsTest, PowerOffIsHeldUntilTheEngineIsDoneAndACancelTakesANewInhibitor)
{
    auto power = startBackend();
    const int firstShutdown = logind->lastIndex(kShutdown);
    bool deliveredOnMain = false;
    PowerHold hold;
    QObject::connect(power.get(), &LogindPowerEvents::aboutToPowerOff, [&] {
        deliveredOnMain = onMainThread();
        hold = power->holdPowerOff();
    });
    QSignalSpy poweringOff(power.get(), &LogindPowerEvents::aboutToPowerOff);
    QSignalSpy cancelled(power.get(), &LogindPowerEvents::powerOffCancelled);
    EXPECT_FALSE(power->isPoweringOff());

    logind->emitPrepareForShutdown(true);
    ASSERT_TRUE(poweringOff.wait(5000));
    EXPECT_TRUE(deliveredOnMain);
    EXPECT_TRUE(power->isPoweringOff());
    QTest::qWait(200);
    EXPECT_FALSE(logind->isReleased(firstShutdown));
    hold.release();
    EXPECT_TRUE(waitReleased(firstShutdown));
    // The sleep inhibitor is separate and stays held through the shutdown notice.
    EXPECT_EQ(logind->heldCount(kSleep), 1);

    logind->emitPrepareForShutdown(false);
    ASSERT_TRUE(cancelled.wait(5000));
    EXPECT_FALSE(power->isPoweringOff());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return logind->inhibitCount(kShutdown) == 2 && logind->heldCount(kShutdown) == 1; }, 5000));
}

TEST_F(LogindPowerEventsTest, AnInhibitorAnsweredAfterTheSleepWasLetGoIsNotKept)
{
    // Must come before start(), so that the first requests are the ones left unanswered.
    // startBackend() cannot be used here, as it waits for inhibitors that the backend does not get
    // yet.
    logind->setDeferReplies(true);
    LogCapture log;
    LogindPowerEvents power(address);
    ASSERT_TRUE(power.start());
    // Two calls are waiting: one for sleep and one for shutdown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logind->deferredCount() == 2; }, 5000));

    QSignalSpy sleeping(&power, &LogindPowerEvents::aboutToSleep);
    logind->emitPrepareForSleep(true);
    ASSERT_TRUE(sleeping.wait(5000));
    // The notice is still delivered without an inhibitor, but the log says that nothing delays the
    // sleep.
    EXPECT_TRUE(log.contains(QStringLiteral("no delay inhibitor is held")));

    // Switched off first, so that the request made after the wake is answered at once. The two
    // kept calls still need the explicit send.
    logind->setDeferReplies(false);
    logind->sendDeferredReplies();
    ASSERT_TRUE(QTest::qWaitFor([&] { return power.holdsInhibitor(PowerEvent::PowerOff); }, 5000));
    // No new sleep inhibitor is requested before the wake, so the last one is the late answer. Its
    // sleep has already been let go, so the backend must close it on arrival.
    EXPECT_TRUE(waitReleased(logind->lastIndex(kSleep))) << "kept through a sleep already let go";
    EXPECT_FALSE(power.holdsInhibitor(PowerEvent::Sleep));

    logind->emitPrepareForSleep(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return power.holdsInhibitor(PowerEvent::Sleep); }, 5000));
    // One held, though two were handed out: the late one stayed closed and the one taken after the
    // wake is in use.
    EXPECT_EQ(logind->heldCount(kSleep), 1);
}

// The forged signal has the right path, interface and member but comes from a connection that does
// not own logind's name, so the sender is what the backend has to tell them apart by.
TEST_F(LogindPowerEventsTest, SignalsFromAnotherProgramOnTheBusAreIgnored)
{
    auto power = startBackend();
    QSignalSpy sleeping(power.get(), &LogindPowerEvents::aboutToSleep);

    const QString impostorName = QStringLiteral("impostor");
    {
        QDBusConnection impostor = QDBusConnection::connectToBus(address, impostorName);
        ASSERT_TRUE(impostor.isConnected());
        QDBusMessage fake = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        fake << true;
        ASSERT_TRUE(impostor.send(fake));
        // A round trip through the bus daemon: the forged signal has been routed before it ends.
        impostor.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    }
    // Done after the block above, when the local connection object is gone, so that no reference
    // to the connection is left.
    QDBusConnection::disconnectFromBus(impostorName);

    // Sent after the forged signal, so it reaches the engine after it.
    QSignalSpy poweringOff(power.get(), &LogindPowerEvents::aboutToPowerOff);
    logind->emitPrepareForShutdown(true);
    // That a signal was ignored can be judged only once a later one has arrived. The real shutdown
    // notice serves as that mark, so a count of 0 below does not just mean that the forged one is
    // still on its way.
    ASSERT_TRUE(poweringOff.wait(5000));
    EXPECT_EQ(sleeping.count(), 0);
    EXPECT_EQ(logind->heldCount(kSleep), 1);
}

TEST_F(LogindPowerEventsTest, TheBusAddressCanComeFromTheEnvironment)
{
    // The backend gets no address as an argument, so it can reach this fake and hold its
    // inhibitors only by reading the variable.
    qova::test::ScopedEnv variable("QOVA_SYSTEM_BUS_ADDRESS", address.toLocal8Bit());
    auto power = startBackend(QString());
    EXPECT_TRUE(power->isAvailable());
}

TEST_F(LogindPowerEventsTest, WithoutLogindOnTheBusItSaysSoAndReportsNothing)
{
    // Takes the name off the bus before the backend starts, while the bus itself keeps running.
    logind.reset();
    LogCapture log;
    LogindPowerEvents power(address);
    QSignalSpy sleeping(&power, &LogindPowerEvents::aboutToSleep);
    // Starting succeeds because the bus can be reached. That logind is absent may be found out
    // later, so the log line is waited for.
    EXPECT_TRUE(power.start());
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.contains(QStringLiteral("logind is not on")); }, 5000));
    EXPECT_FALSE(power.isAvailable());
    EXPECT_FALSE(power.holdsInhibitor(PowerEvent::Sleep));
    // A hold asked for without logind is inactive from the start, so a caller has nothing to
    // release.
    EXPECT_FALSE(power.holdSleep().isActive());
    EXPECT_EQ(sleeping.count(), 0);
}

TEST_F(LogindPowerEventsTest, WithoutASystemBusItSaysSoAndReportsNothing)
{
    qova::test::TempDir dir;
    LogCapture log;
    // Nothing listens at this path in the new directory, so connecting fails. Unlike a missing
    // logind, this makes start() itself return false, with the reason already logged when it
    // returns.
    LogindPowerEvents power(QStringLiteral("unix:path=") + dir.path(QStringLiteral("no-bus")));
    EXPECT_FALSE(power.start());
    EXPECT_TRUE(log.contains(QStringLiteral("no connection to")));
    EXPECT_FALSE(power.isAvailable());
    EXPECT_FALSE(power.isPoweringOff());
}

} // namespace
