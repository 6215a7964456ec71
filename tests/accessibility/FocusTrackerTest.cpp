// The AT-SPI focus tracker on a private session bus that also plays the accessibility bus: a
// stand-in answers org.a11y.Bus, the registry and one application's focused element, on a
// thread of its own as a separate program would.
#include <AtSpiFocusTracker.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Serves the three objects; runs in the stand-in's thread.
class StandIn : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return {}; }
    // Tells calls apart by member name alone, except that GetExtents also looks at the path.
    // Returning false leaves the call unhandled, and Qt then answers the caller with an error.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        QDBusMessage reply;
        if (message.member() == QLatin1String("GetAddress")) {
            // Hands out the session bus's own address, so a client that follows it to the
            // accessibility bus lands on the bus where this object is registered.
            reply = message.createReply(QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")));
        } else if (message.member() == QLatin1String("RegisterEvent")) {
            registered = message.arguments().value(0).toString();
            reply = message.createReply();
        } else if (message.member() == QLatin1String("GetExtents")) {
            if (message.path() != QLatin1String("/org/a11y/atspi/accessible/42"))
                reply = message.createErrorReply(QDBusError::UnknownObject, "no such element");
            else {
                // The extents travel as one structure of four ints, x, y, width and height; sent
                // as four separate arguments they would have another D-Bus signature.
                QDBusArgument extents;
                extents.beginStructure();
                extents << 300 << 200 << 120 << 24;
                extents.endStructure();
                reply = message.createReply(QVariant::fromValue(extents));
            }
        } else {
            return false;
        }
        connection.send(reply);
        return true;
    }
    QString registered;
};

class Desktop
{
public:
    // Returns only when the objects are registered and both names have been requested, so a test
    // can check owned() and start a tracker at once.
    Desktop()
    {
        // Lambdas invoked on m_context run in the thread it belongs to, so this move is what puts
        // the bus work on m_thread.
        m_context.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_bus = std::make_unique<QDBusConnection>(
                    QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("a11y-stand-in")));
                m_standIn = std::make_unique<StandIn>();
                // SubPath makes the one object answer for everything below each path too, so
                // /org/a11y/atspi/accessible covers elements 42 and 7.
                for (const char *path : {"/org/a11y/bus", "/org/a11y/atspi/registry", "/org/a11y/atspi/accessible"})
                    m_bus->registerVirtualObject(QString::fromLatin1(path), m_standIn.get(), QDBusConnection::SubPath);
                m_owned = m_bus->registerService(QStringLiteral("org.a11y.Bus"))
                    && m_bus->registerService(QStringLiteral("org.a11y.atspi.Registry"));
            },
            Qt::BlockingQueuedConnection);
    }
    ~Desktop()
    {
        // The bus objects go on the thread that made them, while its event loop still runs.
        // Quitting first would leave this blocking call waiting forever.
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_bus->unregisterService(QStringLiteral("org.a11y.Bus"));
                m_bus->unregisterService(QStringLiteral("org.a11y.atspi.Registry"));
                m_standIn.reset();
                m_bus.reset();
                // Qt keeps a named connection until it is removed by name, even after the last
                // QDBusConnection object for it is gone.
                QDBusConnection::disconnectFromBus(QStringLiteral("a11y-stand-in"));
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        // A QThread must not be destroyed while it runs.
        m_thread.wait();
    }
    bool owned() const { return m_owned; }
    // Broadcasts a focus change as if the element at path had sent it; gained becomes 1 or 0 in
    // the second argument. Blocks until the signal has been handed to the connection.
    void focus(const QString &path, bool gained)
    {
        QMetaObject::invokeMethod(
            &m_context,
            [this, path, gained] {
                QDBusMessage signal = QDBusMessage::createSignal(path, "org.a11y.atspi.Event.Object", "StateChanged");
                signal << QStringLiteral("focused") << int(gained) << 0 << QVariant::fromValue(QDBusVariant(0))
                       << QVariantMap();
                m_bus->send(signal);
            },
            Qt::BlockingQueuedConnection);
    }
    QString registered()
    {
        QString event;
        QMetaObject::invokeMethod(
            &m_context, [&] { event = m_standIn->registered; }, Qt::BlockingQueuedConnection);
        return event;
    }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<QDBusConnection> m_bus;
    std::unique_ptr<StandIn> m_standIn;
    bool m_owned = false;
};

} // namespace

// No Desktop exists here, so nothing in this test owns org.a11y.Bus; the wait runs the event loop
// long enough for a connection attempt to show.
TEST(FocusTracker, NoAccessibilityBusRunningAnswersNothing)
{
    qova::AtSpiFocusTracker tracker;
    QTest::qWait(200);
    EXPECT_FALSE(tracker.isConnected());
    EXPECT_EQ(tracker.focusedElementRect(), std::nullopt);
}

TEST(FocusTracker, FollowsTheFocusedElement)
{
    Desktop desktop;
    ASSERT_TRUE(desktop.owned());
    qova::AtSpiFocusTracker tracker;
    ASSERT_TRUE(QTest::qWaitFor([&] { return tracker.isConnected(); }, 5000));
    // D-Bus keeps no signals for late listeners, so the first focus event waits until the tracker
    // has connected and registered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return desktop.registered() == "object:state-changed:focused"; }, 5000));
    EXPECT_EQ(tracker.focusedElementRect(), std::nullopt) << "nothing focused yet";

    desktop.focus("/org/a11y/atspi/accessible/42", true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tracker.focusedElementRect().has_value(); }, 5000));
    EXPECT_EQ(tracker.focusedElementRect(), std::optional<QRect>(QRect(300, 200, 120, 24)));
    EXPECT_EQ(tracker.focusedElementPid(), QCoreApplication::applicationPid());

    // Another element loses the focus: the one that has it stays.
    desktop.focus("/org/a11y/atspi/accessible/7", false);
    // No change is expected, so there is no condition to wait for; the fixed time gives a wrong
    // reaction the chance to appear.
    QTest::qWait(200);
    EXPECT_TRUE(tracker.focusedElementRect().has_value());
    // An element that cannot tell where it is: nothing.
    desktop.focus("/org/a11y/atspi/accessible/7", true);
    // Element 7 answers GetExtents with UnknownObject, and the rectangle of element 42 must not
    // linger in its place.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tracker.focusedElementRect().has_value(); }, 5000));
    // The rectangle has to be back first, or the loss of focus below would pass without any
    // change.
    desktop.focus("/org/a11y/atspi/accessible/42", true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tracker.focusedElementRect().has_value(); }, 5000));
    desktop.focus("/org/a11y/atspi/accessible/42", false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tracker.focusedElementRect().has_value(); }, 5000));
}
