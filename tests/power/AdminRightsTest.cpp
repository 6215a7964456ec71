// The administrator route: polkit's presence on the (private) system bus, and the bracketing of
// privileged steps across threads.
#include "AdminRights.h"
#include "SystemBusFixture.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <QDBusConnection>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;
using qova::AdminRights;
using qova::test::LogCapture;

namespace {

// The tests claim this name through FakePolkit, and AdminRights is expected to look for its owner.
const QString kPolkit = QStringLiteral("org.freedesktop.PolicyKit1");

// Owns polkit's name on the bus while it lives.
class FakePolkit
{
public:
    // The connection has a fixed name and Qt shares connections by name, so two of these must not
    // live at once: the first to go would disconnect the other.
    explicit FakePolkit(const QString &address)
        : m_bus(QDBusConnection::connectToBus(address, QStringLiteral("fake-polkit")))
    {
        m_owned = m_bus.registerService(kPolkit);
    }
    ~FakePolkit()
    {
        // This call waits for the bus daemon's answer, so the name is already free when the
        // destructor returns and a test can check for its absence on the next line.
        m_bus.unregisterService(kPolkit);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-polkit"));
    }
    bool owned() const { return m_owned; }

private:
    QDBusConnection m_bus;
    bool m_owned = false;
};

// Waits (a little) for something that must not happen.
bool staysFalse(const std::atomic<bool> &flag)
{
    // The flag is read once, after the full 150 ms, so it must be one that stays set.
    std::this_thread::sleep_for(150ms);
    return !flag;
}

// Polls up to 500 times with 10 ms between, so about 5 s at most, and returns as soon as the flag
// is set.
bool becomesTrue(const std::atomic<bool> &flag)
{
    for (int i = 0; i < 500 && !flag; ++i)
        std::this_thread::sleep_for(10ms);
    return flag;
}

TEST(AdminRights, CanRunAsAdminOnlyWhilePolkitIsOnTheSystemBus)
{
    const QString address = qova::test::privateSystemBusAddress();
    AdminRights rights(address);
    EXPECT_FALSE(rights.canRunAsAdmin());
    {
        // The same AdminRights object is asked before, during and after this scope, so an answer
        // remembered from the first call would fail the test.
        FakePolkit polkit(address);
        ASSERT_TRUE(polkit.owned());
        EXPECT_TRUE(rights.canRunAsAdmin());
    }
    EXPECT_FALSE(rights.canRunAsAdmin());

    qova::test::TempDir dir;
    AdminRights noBus(QStringLiteral("unix:path=") + dir.path(QStringLiteral("no-bus")));
    EXPECT_FALSE(noBus.canRunAsAdmin());
}

TEST(AdminRights, WithoutPolkitAStepIsNotBegunAndItsStopIsQuiet)
{
    AdminRights rights(qova::test::privateSystemBusAddress());
    LogCapture log;
    EXPECT_FALSE(rights.startRunAsAdmin());
    EXPECT_FALSE(rights.isRunningAsAdmin());
    // Pairs with the refused start above, so a caller may stop without looking at what start
    // returned.
    rights.stopRunAsAdmin();
    EXPECT_FALSE(log.contains(QStringLiteral("no privileged step")));
    rights.stopRunAsAdmin(); // this one has no start
    EXPECT_TRUE(log.contains(QStringLiteral("no privileged step")));
}

TEST(AdminRights, StepsRunOneAtATimeNestingIsCountedAndAStrayStopEndsNothing)
{
    const QString address = qova::test::privateSystemBusAddress();
    FakePolkit polkit(address);
    ASSERT_TRUE(polkit.owned());
    AdminRights rights(address);
    LogCapture log;

    ASSERT_TRUE(rights.startRunAsAdmin());
    ASSERT_TRUE(rights.startRunAsAdmin()); // nested on the same thread: no deadlock

    std::atomic<bool> secondIn {false}, secondMayStop {false};
    std::thread second([&] {
        if (rights.startRunAsAdmin()) {
            secondIn = true;
            while (!secondMayStop)
                std::this_thread::sleep_for(1ms);
            rights.stopRunAsAdmin();
        }
    });
    EXPECT_TRUE(staysFalse(secondIn));
    // Two starts and one stop leave a depth of one, so the step goes on and the second thread
    // stays blocked in its start.
    rights.stopRunAsAdmin();
    EXPECT_TRUE(rights.isRunningAsAdmin());
    EXPECT_TRUE(staysFalse(secondIn)) << "the inner stop ended the outer step";
    rights.stopRunAsAdmin();
    EXPECT_FALSE(rights.isRunningAsAdmin());
    EXPECT_TRUE(becomesTrue(secondIn));

    // A stop on a thread without a step must not end the step of another thread.
    rights.stopRunAsAdmin();
    EXPECT_TRUE(log.contains(QStringLiteral("no privileged step")));
    std::atomic<bool> thirdIn {false};
    // The second thread still holds its step here. If the stray stop had ended it, this thread
    // would get in at once.
    std::thread third([&] {
        if (rights.startRunAsAdmin()) {
            thirdIn = true;
            rights.stopRunAsAdmin();
        }
    });
    EXPECT_TRUE(staysFalse(thirdIn));
    secondMayStop = true;
    EXPECT_TRUE(becomesTrue(thirdIn));
    // Both threads use locals of this test by reference, so they must end before it returns.
    second.join();
    third.join();
}

} // namespace
