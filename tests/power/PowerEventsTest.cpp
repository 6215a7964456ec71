// The hold counting every backend shares, through the test double: when the system is let go
// on, by whom, and that it happens exactly once per announced event.
#include "testing/FakePowerEvents.h"

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;
using qova::FakePowerEvents;
using qova::PowerEvent;
using qova::PowerHold;

namespace {

// Announces a sleep or a power off on a FakePowerEvents, lets a handler connected beforehand take
// holds during the notice, and then reads isWaiting and timesLetGo to see whether the system may
// go on. The hold rules run as a parameterised suite, once for each of the two events, while wake,
// cancel and missing power management have tests of their own. Order matters: a hold is active
// only if it is taken while a wait is open, so handlers are connected before the announcement. The
// count of times let go is the main evidence, since it shows both a missing and a doubled release.
struct EventCase
{
    const char *name;
    PowerEvent event;
};

class PowerEventsPerEvent : public ::testing::TestWithParam<EventCase>
{
protected:
    void announce(FakePowerEvents &power) const
    {
        if (GetParam().event == PowerEvent::Sleep)
            power.announceSleep();
        else
            power.announcePowerOff();
    }
    // Both signals must have the same member pointer type for the conditional to compile, which
    // lets one connect call serve either event.
    static auto noticeOf(PowerEvent event)
    {
        return event == PowerEvent::Sleep ? &FakePowerEvents::aboutToSleep : &FakePowerEvents::aboutToPowerOff;
    }
};

TEST_P(PowerEventsPerEvent, NobodyHoldingLetsTheSystemGoOnRightAfterTheNotice)
{
    const PowerEvent event = GetParam().event;
    FakePowerEvents power;
    bool waitingDuringNotice = false;
    // Sampled inside the handler because with no holds the wait is over again by the time announce
    // returns.
    QObject::connect(&power, noticeOf(event), [&] { waitingDuringNotice = power.isWaiting(event); });
    announce(power);
    EXPECT_TRUE(waitingDuringNotice);
    EXPECT_FALSE(power.isWaiting(event));
    EXPECT_EQ(power.timesLetGo(event), 1);
}

TEST_P(PowerEventsPerEvent, TheSystemGoesOnOnceEveryHoldIsReleasedOnWhicheverThread)
{
    const PowerEvent event = GetParam().event;
    FakePowerEvents power;
    PowerHold mainHold;
    std::atomic<bool> finish {false};
    std::thread worker;
    // The notice is delivered during announce, so both holds and the worker exist once that call
    // returns. Two holds are taken for one event: one stays here, the other moves into the worker.
    QObject::connect(&power, noticeOf(event), [&] {
        mainHold = power.hold(event);
        // Mutable makes the captured hold non-const, so the worker can release it itself.
        worker = std::thread([hold = power.hold(event), &finish]() mutable {
            while (!finish)
                std::this_thread::sleep_for(1ms);
            hold.release();
        });
    });
    announce(power);
    ASSERT_TRUE(mainHold.isActive());
    EXPECT_TRUE(power.isWaiting(event));

    mainHold.release();
    EXPECT_TRUE(power.isWaiting(event)) << "one hold is still out on the worker";
    EXPECT_EQ(power.timesLetGo(event), 0);

    finish = true;
    // Joining first guarantees that the worker's release has happened. No event loop runs before
    // the checks, so a release on another thread has to count without one.
    worker.join();
    EXPECT_FALSE(power.isWaiting(event));
    EXPECT_EQ(power.timesLetGo(event), 1);
    // Releasing the same hold a second time must not count again.
    mainHold.release();
    EXPECT_EQ(power.timesLetGo(event), 1);
}

TEST_P(PowerEventsPerEvent, HoldsTakenWhenTheSystemDoesNotWaitAreInactive)
{
    const PowerEvent event = GetParam().event;
    FakePowerEvents power;
    // No wait is open before the announcement, so this hold is inactive and cannot delay the event
    // announced next.
    PowerHold before = power.hold(event);
    EXPECT_FALSE(before.isActive());
    announce(power); // nobody holds: let go at once
    PowerHold after = power.hold(event);
    EXPECT_FALSE(after.isActive());
    after.release();
    before.release();
    // The single count comes from the announcement itself; releasing two inactive holds adds
    // nothing to it.
    EXPECT_EQ(power.timesLetGo(event), 1);
}

TEST_P(PowerEventsPerEvent, TheLimitLetsTheSystemGoOnAndALateReleaseChangesNothing)
{
    const PowerEvent event = GetParam().event;
    FakePowerEvents power;
    power.setLimit(30ms);
    PowerHold held;
    QObject::connect(&power, noticeOf(event), [&] { held = power.hold(event); });
    announce(power);
    EXPECT_TRUE(power.isWaiting(event));
    // qWaitFor keeps processing events while it polls, so the 30 ms limit can take effect here.
    // The 5000 ms are only the bound after which the test fails.
    EXPECT_TRUE(QTest::qWaitFor([&] { return power.timesLetGo(event) == 1; }, 5000));
    // The hold turns inactive when the limit ends the wait, without release having been called on
    // it.
    EXPECT_FALSE(held.isActive());
    held.release();
    EXPECT_EQ(power.timesLetGo(event), 1);
}

TEST_P(PowerEventsPerEvent, MovedAndDestroyedHoldsCountOnce)
{
    const PowerEvent event = GetParam().event;
    FakePowerEvents power;
    // An optional lets the test choose the moment of destruction with reset.
    std::optional<PowerHold> kept;
    QObject::connect(&power, noticeOf(event), [&] {
        PowerHold first = power.hold(event);
        PowerHold second = power.hold(event);
        // Two holds are out before this line and one after it. The moved-from first and second are
        // destroyed when the handler ends and must not count, so kept is the one hold left.
        second = std::move(first); // drops the hold second had
        kept.emplace(std::move(second));
    });
    announce(power);
    ASSERT_TRUE(kept->isActive());
    EXPECT_TRUE(power.isWaiting(event));
    // Destroying an active hold releases it, and as it is the last one the system goes on.
    kept.reset();
    EXPECT_EQ(power.timesLetGo(event), 1);
}

INSTANTIATE_TEST_SUITE_P(Events, PowerEventsPerEvent,
    ::testing::Values(EventCase {"Sleep", PowerEvent::Sleep}, EventCase {"PowerOff", PowerEvent::PowerOff}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PowerEvents, WakeEndsAnOpenSleepWaitAndAnOldHoldLeavesTheNextSleepAlone)
{
    FakePowerEvents power;
    QSignalSpy woke(&power, &FakePowerEvents::didWake);
    PowerHold first, second;
    int notices = 0;
    // The first notice fills first and a later one fills second, so each sleep has its own hold.
    QObject::connect(
        &power, &FakePowerEvents::aboutToSleep, [&] { (notices++ == 0 ? first : second) = power.holdSleep(); });
    power.announceSleep();
    // The wake closes the wait although first was never released, and that counts as letting go
    // once.
    power.announceWake();
    EXPECT_EQ(woke.count(), 1);
    EXPECT_EQ(power.timesLetGo(PowerEvent::Sleep), 1);
    EXPECT_FALSE(first.isActive());

    power.announceSleep();
    ASSERT_TRUE(second.isActive());
    // The hold belongs to the sleep that already ended. If it were counted against the present
    // one, the system would go on while second is still held.
    first.release();
    EXPECT_TRUE(power.isWaiting(PowerEvent::Sleep));
    second.release();
    EXPECT_EQ(power.timesLetGo(PowerEvent::Sleep), 2);
}

TEST(PowerEvents, APowerOffCanBeCancelled)
{
    FakePowerEvents power;
    QSignalSpy cancelled(&power, &FakePowerEvents::powerOffCancelled);
    EXPECT_FALSE(power.isPoweringOff());
    PowerHold held;
    QObject::connect(&power, &FakePowerEvents::aboutToPowerOff, [&] { held = power.holdPowerOff(); });
    power.announcePowerOff();
    EXPECT_TRUE(power.isPoweringOff());
    // Cancelling ends the wait with the hold still out: the hold turns inactive and the event
    // counts as let go once.
    power.cancelPowerOff();
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_FALSE(power.isPoweringOff());
    EXPECT_FALSE(held.isActive());
    EXPECT_EQ(power.timesLetGo(PowerEvent::PowerOff), 1);
}

TEST(PowerEvents, WithoutPowerManagementNothingIsAnnounced)
{
    FakePowerEvents power;
    // Set before the announcements, which then emit no signal and leave the power off state unset.
    power.setAvailable(false);
    QSignalSpy sleeping(&power, &FakePowerEvents::aboutToSleep);
    QSignalSpy poweringOff(&power, &FakePowerEvents::aboutToPowerOff);
    power.announceSleep();
    power.announcePowerOff();
    EXPECT_EQ(sleeping.count(), 0);
    EXPECT_EQ(poweringOff.count(), 0);
    EXPECT_FALSE(power.isPoweringOff());
}

} // namespace
