// Network changes in the test's own network namespace: the test adds and removes IPv4
// addresses with ip(8); the rtnetlink store sees them without polling, the notification centre
// delivers one notification per changed key, and network launchers of both events run.
#include "IXSCNotificationCenter.h"
#include "LauncherTestSupport.h"
#include "QVLauncher.h"
#include "QVLaunchersManager.h"

#include <NotificationCenter.h>
#include <linux/RtnetlinkStateStore.h>
#include <testing/FakeNetworkStateStore.h>

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

// Uses real kernel interfaces: before each fixture test qv0 and qv1 are created, and afterwards
// they are deleted. Changes are made by running the ip program, so the store learns of them only
// from the kernel. The tests run the Qt event loop until a notification or launcher call is
// recorded, then in most steps wait a little longer so that surplus ones would show. A non-empty
// g_namespaceError skips the fixture tests; the last test uses a fake store and runs regardless.
extern QString g_namespaceError;

using namespace qova;

namespace {

class NetworkNamespace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and the test body is not run, but TearDown still is.
        if (!g_namespaceError.isEmpty())
            GTEST_SKIP() << qPrintable(g_namespaceError);
        // Dummy interfaces where the kernel has them, else bridges (both hold addresses).
        ASSERT_TRUE(addInterface("qv0"));
        ASSERT_TRUE(addInterface("qv1"));
    }
    void TearDown() override
    {
        // Repeats the check of SetUp, because TearDown runs after a skip too. Results of the
        // deletes are ignored: after a failed SetUp an interface may not exist.
        if (g_namespaceError.isEmpty()) {
            ip({"link", "del", "qv0"});
            ip({"link", "del", "qv1"});
        }
    }
    static bool ip(const QStringList &arguments, QString *error = nullptr)
    {
        QProcess process;
        process.start(QStringLiteral("ip"), arguments);
        // A program that cannot start or takes longer than 20 s makes waitForFinished false, so
        // the exit status and code are read only for a finished process.
        const bool ok
            = process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (!ok && error)
            *error = QString::fromLocal8Bit(process.readAllStandardError());
        return ok;
    }
    static bool addInterface(const QString &name)
    {
        QString error;
        // The bridge is tried only when the dummy fails. The second failure overwrites error, so
        // the message below reports the bridge attempt.
        if (!ip({"link", "add", name, "type", "dummy"}, &error)
            && !ip({"link", "add", name, "type", "bridge"}, &error)) {
            // ASSERT macros need a void function, so the failure is recorded here and false lets
            // the ASSERT_TRUE in SetUp stop the test.
            ADD_FAILURE() << "cannot add " << qPrintable(name) << ": " << qPrintable(error);
            return false;
        }
        return ip({"link", "set", name, "up"});
    }
};

TEST_F(NetworkNamespace, AddressesAddedAndRemovedGiveOneNotificationPerKey)
{
    auto store = std::make_shared<RtnetlinkStateStore>();
    ASSERT_TRUE(store->isValid());
    IXSCNotificationCenter center(store);
    QStringList any, specific;
    int token = 0;
    // The same observer pointer is registered twice, here without a key and below for qv0 only. A
    // change of qv0 must reach both lists, one of qv1 only this list.
    ASSERT_TRUE(center.addObserver(&token, [&](const QString &key) { any.append(key); }));
    ASSERT_TRUE(center.addObserver(
        &token, [&](const QString &key) { specific.append(key); }, NetworkStateStore::ipv4Key("qv0")));

    const QString key0 = NetworkStateStore::ipv4Key("qv0");
    const QString key1 = NetworkStateStore::ipv4Key("qv1");
    ASSERT_TRUE(ip({"addr", "add", "10.77.0.1/24", "dev", "qv0"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !any.isEmpty(); }, 10000));
    // The wait above ends at the first notification. This pause gives a duplicate time to arrive,
    // so that the one-entry comparisons can catch it.
    QTest::qWait(200);
    EXPECT_EQ(any, QStringList {key0});
    EXPECT_EQ(specific, QStringList {key0});
    const QVariantMap value = store->valueForKey(key0).toMap();
    EXPECT_EQ(value.value("Addresses").toStringList(), QStringList {"10.77.0.1"});
    // The prefix length 24 of the added address comes back as a dotted mask.
    EXPECT_EQ(value.value("SubnetMasks").toStringList(), QStringList {"255.255.255.0"});

    // Two interfaces at once: one notification each.
    any.clear();
    QProcess batch;
    // One ip process reads both commands from its standard input, which puts the two changes close
    // together.
    batch.start("ip", {"-batch", "-"});
    batch.write("addr add 10.78.0.1/16 dev qv1\naddr add 10.77.0.2/24 dev qv0\n");
    // Gives ip its end of input; otherwise it would wait for more commands until the timeout.
    batch.closeWriteChannel();
    ASSERT_TRUE(batch.waitForFinished(20000));
    // Waits for at least two, so a surplus notification fails the exact count below and not this
    // wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return any.size() >= 2; }, 10000));
    QTest::qWait(200);
    EXPECT_EQ(any.size(), 2);
    EXPECT_TRUE(any.contains(key0) && any.contains(key1)) << qPrintable(any.join(','));
    EXPECT_EQ(store->valueForKey(key0).toMap().value("Addresses").toStringList().size(), 2);

    // Removed: the key goes away.
    any.clear();
    ASSERT_TRUE(ip({"addr", "flush", "dev", "qv1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return any == QStringList {key1}; }, 10000)) << qPrintable(any.join(','));
    // The value must be invalid, not an empty map, once the last IPv4 address is gone.
    EXPECT_FALSE(store->valueForKey(key1).isValid());
    EXPECT_FALSE(store->keys().contains(key1));
}

TEST_F(NetworkNamespace, NetworkLaunchersOfBothEventsFirstMatchingOnly)
{
    NotificationCenter notifications;
    QVLaunchersManager::Services services;
    services.center = &notifications;
    services.networkStore = std::make_shared<RtnetlinkStateStore>();
    QVLaunchersManager manager(services);
    auto network = [](quint32 id, int event) {
        return QVariantMap {
            {"launcherID", id}, {"launchertype", 7}, {"launcherparams", QVariantMap {{"launchernetworktype", event}}}};
    };
    // Launchers 1 and 2 share event 0, which the test triggers by adding an address; launcher 3
    // has event 1, triggered by removing it.
    manager.setLaunchers({network(1, 0), network(2, 0), network(3, 1)});
    QStringList log;
    // All three objects write to one log, so it also shows the order across launchers.
    RecordingObject has("has", &log, nullptr), second("second", &log, nullptr), none("none", &log, nullptr);
    manager.launcherWithID(1)->addLinkedObject(&has);
    manager.launcherWithID(2)->addLinkedObject(&second);
    manager.launcherWithID(3)->addLinkedObject(&none);

    ASSERT_TRUE(ip({"addr", "add", "10.79.0.1/24", "dev", "qv0"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.isEmpty(); }, 10000));
    QTest::qWait(200);
    // Launcher 2 matches as well, but "second" must stay out of the log because launcher 1 comes
    // first.
    EXPECT_EQ(log, QStringList {"has@0"});
    ASSERT_TRUE(ip({"addr", "del", "10.79.0.1/24", "dev", "qv0"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.size() == 2; }, 10000));
    EXPECT_EQ(log, (QStringList {"has@0", "none@0"}));
    // Done while the linked objects still exist: they are declared after the manager and so are
    // destroyed before it.
    manager.resetLaunchers();
}

TEST(NetworkCentre, RefusesNullObserverAndNameAndCallsEachRecordOnce)
{
    auto store = std::make_shared<FakeNetworkStateStore>();
    IXSCNotificationCenter center(store, QStringLiteral("State:/Network/Interface/[^/]+/IPv4"));
    QStringList calls;
    // Only the addresses matter, as observer identities; the values are not read.
    int a = 0, b = 0;
    EXPECT_FALSE(center.addObserver(nullptr, [&](const QString &) { calls.append("nil"); }));
    EXPECT_FALSE(center.postNotification(QString()));
    ASSERT_TRUE(center.addObserver(&a, [&](const QString &key) { calls.append("any " + key); }));
    ASSERT_TRUE(center.addObserver(
        &b, [&](const QString &key) { calls.append("eth0 " + key); }, NetworkStateStore::ipv4Key("eth0")));
    const QString eth0 = NetworkStateStore::ipv4Key("eth0");
    // Three keys change at once. The IPv6 key does not fit the centre's pattern and must reach
    // nobody, while wlan0 is reported although its new value is invalid.
    store->change({{eth0, QVariantMap {{"Addresses", QStringList {"192.168.1.2"}}}},
        {"State:/Network/Interface/eth0/IPv6", QVariantMap {}}, {NetworkStateStore::ipv4Key("wlan0"), QVariant()}});
    EXPECT_EQ(calls, (QStringList {"any " + eth0, "eth0 " + eth0, "any " + NetworkStateStore::ipv4Key("wlan0")}));
}

} // namespace
