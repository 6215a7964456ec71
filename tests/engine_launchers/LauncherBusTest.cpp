// The keyboard-help methods of the engine's bus object, called over a private session bus from
// a connection of their own, and the "Stop" call the engine makes to a keyboard-help program.
#include "LauncherTestSupport.h"

#include "QVEngineBus.h"
#include "QVKeyCueLink.h"
#include "QVLaunchersManager.h"

#include <KeyCode.h>
#include <NotificationCenter.h>
#include <PropertyList.h>
#include <testing/FakeHotKeyBackend.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

using namespace qova;

namespace {

// Stands in for the keyboard-help program: counts the "Stop" calls it gets. "Ping" lets a test
// know that every call sent before it from the same connection has arrived.
class FakeKeyCue : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.qova.KeyCue")

public:
    int stops = 0;

public Q_SLOTS:
    // The fake is registered with ExportScriptableSlots, so a slot without Q_SCRIPTABLE would not
    // be callable over the bus.
    Q_SCRIPTABLE void Stop() { ++stops; }
    Q_SCRIPTABLE void Ping() { }
};

// Polls the condition while running the event loop, which delivers the bus messages of this
// thread. The condition is evaluated once more for the return value, even after it has just been
// true, so one with side effects takes effect again.
bool waitFor(const std::function<bool()> &done, int msec = 5000)
{
    QDeadlineTimer deadline(msec);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QDBusMessage callEngine(QDBusConnection &client, const char *method, const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(QVEngineBus::kServiceName),
        QString::fromLatin1(QVEngineBus::kObjectPath), QString::fromLatin1(QVEngineBus::kInterface),
        QString::fromLatin1(method));
    message.setArguments(arguments);
    // The engine's bus object lives in this same thread: a blocking call would stop the event loop
    // that has to answer it. Hence an asynchronous call, with events processed until it finishes.
    QDBusPendingCall pending = client.asyncCall(message, 5000);
    waitFor([&] { return pending.isFinished(); });
    return pending.reply();
}

// Runs the engine's bus object and its caller in one process, on two named connections, so that
// calls really pass through the session bus. Launcher 7, linked to one active shortcut, is what
// the tests list and run.
class KeyboardHelpBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QVLaunchersManager::Services services;
        services.hotKeys = backend;
        services.center = &center;
        manager = std::make_shared<QVLaunchersManager>(services);
        QVLaunchersManager::installShared(manager);
        manager->setLaunchers({QVariantMap {{"launcherID", 7}, {"launchertype", 0},
            {"launcherparams", QVariantMap {{"launcherkeycode", KeyFlag::kCommand | VirtualKey::K}}}}});
        auto launcher = manager->launcherWithID(7);
        launcher->addLinkedObject(&shortcut);
        launcher->activateObject(&shortcut);

        server
            = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "engine"));
        ASSERT_TRUE(server->isConnected());
        ASSERT_TRUE(server->registerService(QString::fromLatin1(QVEngineBus::kServiceName)));
        bus = new QVEngineBus(nullptr);
        ASSERT_TRUE(server->registerObject(
            QString::fromLatin1(QVEngineBus::kObjectPath), bus, QDBusConnection::ExportScriptableSlots));
        client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "help"));
        ASSERT_TRUE(client->isConnected());
        // Until this call the bus object answers RunShortCutID with the "not ready" error.
        QVKeyCueLink::shared().enableKeyCueSupport();
    }
    void TearDown() override
    {
        QVKeyCueLink::shared().disableKeyCueSupport();
        server->unregisterObject(QString::fromLatin1(QVEngineBus::kObjectPath));
        server->unregisterService(QString::fromLatin1(QVEngineBus::kServiceName));
        // The object is taken off the bus before it is deleted. If SetUp stopped at an earlier
        // assertion, bus is still null and deleting it does nothing.
        delete bus;
        // Frees the two names: connectToBus with a name still in use would hand the next test the
        // old connection.
        QDBusConnection::disconnectFromBus("engine");
        QDBusConnection::disconnectFromBus("help");
        // The launcher was given the address of shortcut, which is declared after manager and so
        // destroyed before it. The launchers are reset while shortcut still exists.
        manager->resetLaunchers();
        QVLaunchersManager::installShared(nullptr);
    }

    std::shared_ptr<FakeHotKeyBackend> backend = std::make_shared<FakeHotKeyBackend>();
    NotificationCenter center;
    std::shared_ptr<QVLaunchersManager> manager;
    QStringList log;
    // Declared after log, whose address it takes, so that log outlives it.
    RecordingObject shortcut {"Open mail", &log, nullptr, 3};
    std::unique_ptr<QDBusConnection> server;
    std::unique_ptr<QDBusConnection> client;
    QVEngineBus *bus = nullptr;
};

TEST_F(KeyboardHelpBus, ListsTheActiveHotKeysAsAPropertyList)
{
    const QDBusMessage reply = callEngine(*client, "GetShortCutList");
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << qPrintable(reply.errorMessage());
    // The reply carries the property list as text in one string argument, which is parsed back
    // here.
    const QVariantList list = PropertyList::fromData(reply.arguments().value(0).toString().toUtf8()).toList();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].toMap().value("name").toString(), "Open mail");
    EXPECT_EQ(list[0].toMap().value("uid").toInt(), 7);

    // The launcher and its link stay in place; the shortcut's own flag is enough to empty the
    // list, and the answer is then an empty list, not an error.
    shortcut.m_active = false;
    const QDBusMessage empty = callEngine(*client, "GetShortCutList");
    ASSERT_EQ(empty.type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(PropertyList::fromData(empty.arguments().value(0).toString().toUtf8()).toList().isEmpty());
}

TEST_F(KeyboardHelpBus, RunsALauncherByIDOrAnswersNotFound)
{
    // The explicit uint makes the ID travel as an unsigned D-Bus integer; a plain 7 would go out
    // as a signed one.
    const QDBusMessage ran = callEngine(*client, "RunShortCutID", {QVariant::fromValue(uint(7))});
    EXPECT_EQ(ran.type(), QDBusMessage::ReplyMessage) << qPrintable(ran.errorMessage());
    // Checked without further waiting: the shortcut must have run by the time the reply is here.
    EXPECT_EQ(log, QStringList {"Open mail@0"});

    const QDBusMessage missing = callEngine(*client, "RunShortCutID", {QVariant::fromValue(uint(8))});
    ASSERT_EQ(missing.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(missing.errorName(), QString::fromLatin1(QVEngineBus::kErrorNotFound));
    EXPECT_EQ(missing.errorMessage(), "Qova item not found in current context.");
    EXPECT_EQ(log.size(), 1);
}

TEST_F(KeyboardHelpBus, NotAnsweredBeforeSupportIsEnabled)
{
    // Undoes the enabling done in SetUp. Launcher 7 still exists, so the error comes from the
    // disabled support and not from an unknown ID.
    QVKeyCueLink::shared().disableKeyCueSupport();
    const QDBusMessage reply = callEngine(*client, "RunShortCutID", {QVariant::fromValue(uint(7))});
    ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(reply.errorName(), QString::fromLatin1(QVEngineBus::kErrorNotReady));
    EXPECT_TRUE(log.isEmpty());
}

// Calls "Ping" from the connection the link sends on and waits for the answer: the bus keeps
// the order of one connection's messages to another, so every "Stop" sent before has arrived.
bool allArrived(const QString &name)
{
    QDBusMessage ping = QDBusMessage::createMethodCall(
        name, QString::fromLatin1(QVKeyCueLink::kObjectPath), QString::fromLatin1(QVKeyCueLink::kInterface), "Ping");
    // The call's 20 s limit is shorter than the 30 s wait, so an unanswered Ping ends as an error
    // within the wait. With no owner for the name it fails too, and the result is false.
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(ping, 20000);
    return waitFor([&] { return pending.isFinished(); }, 30000) && !pending.isError();
}

TEST(KeyCueStop, SentToTheOwnerOfTheNameAndSkippedWithoutOne)
{
    const QString name = QStringLiteral("org.qova.test.KeyCue");
    QDBusConnection helper = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "keycue");
    ASSERT_TRUE(helper.isConnected());
    FakeKeyCue keyCue;
    ASSERT_TRUE(helper.registerObject(
        QString::fromLatin1(QVKeyCueLink::kObjectPath), &keyCue, QDBusConnection::ExportScriptableSlots));
    auto &link = QVKeyCueLink::shared();
    link.setBusName(name);
    link.SendEventToKeyCue(QStringLiteral("Stop")); // nobody owns the name yet: nothing sent
    ASSERT_TRUE(helper.registerService(name));
    // The link learns of the new owner from the bus.
    ASSERT_TRUE(waitFor(
        [&] {
            // A "Stop" sent before the link knows the owner is dropped, so it is sent again on
            // every poll. Ping can succeed earlier than that, since the bus itself finds the
            // owner; hence the count is checked as well.
            link.SendEventToKeyCue(QStringLiteral("Stop"));
            return allArrived(name) && keyCue.stops > 0;
        },
        30000));
    // The count is not simply 1 here: after the poll that first sees 1, waitFor evaluates its
    // condition again and sends another "Stop", making 2. The next one must then give 3.
    const int before = keyCue.stops;
    link.SendEventToKeyCue(QStringLiteral("Stop"));
    ASSERT_TRUE(allArrived(name));
    EXPECT_EQ(keyCue.stops, before + 1);

    helper.unregisterService(name);
    QDBusConnection watcherSide = QDBusConnection::sessionBus();
    ASSERT_TRUE(waitFor([&] { return !watcherSide.interface()->isServiceRegistered(name).value(); }, 30000));
    // The bus already reports the name as free, but the link must still process the owner change;
    // this gives it up to 200 ms.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    const int after = keyCue.stops;
    link.SendEventToKeyCue(QStringLiteral("Stop"));
    // Ping is addressed to the name and would fail without an owner, so it cannot show that
    // everything has arrived. Events are processed for a while instead, to let a wrongly sent
    // "Stop" be counted.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
    EXPECT_EQ(keyCue.stops, after) << "no call while nobody owns the name";
    // The link is shared by the whole process, so later tests need its default name back.
    link.setBusName(QString::fromLatin1(QVKeyCueLink::kDefaultBusName));
    QDBusConnection::disconnectFromBus("keycue");
}

} // namespace

#include "LauncherBusTest.moc"
