/*
 * Follows the element that has the keyboard focus and answers where it is on screen and which
 * process owns it. Construction goes in steps: the session bus is asked for an address without
 * blocking, the answer opens a separate connection, and the state events arriving there update a
 * stored pair of service and path. Both queries read that pair and block while they ask over the
 * same connection. Until the event subscription stands, they answer as if nothing had the focus.
 */
#include "AtSpiFocusTracker.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>

#include <atomic>

namespace qova {

namespace {

// Numbers the connection names, "qova-a11y-0", then "qova-a11y-1", so that one tracker's
// disconnect does not close the connection of another.
std::atomic<int> s_trackers {0};

constexpr const char *kEventInterface = "org.a11y.atspi.Event.Object";
constexpr const char *kFocusedEvent = "object:state-changed:focused";

} // namespace

AtSpiFocusTracker::AtSpiFocusTracker()
    : m_connectionName(QStringLiteral("qova-a11y-%1").arg(s_trackers.fetch_add(1)))
    , m_bus(m_connectionName)
{
    // Only a running accessibility bus counts: starting one is the desktop's decision.
    QDBusConnection session = QDBusConnection::sessionBus();
    const QDBusReply<bool> running = session.isConnected() && session.interface()
        ? session.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus"))
        : QDBusReply<bool>();
    if (!running.isValid() || !running.value()) {
        qCInfo(lcQovaAccessibility, "AtSpiFocusTracker: no accessibility bus; menus open at the pointer");
        return;
    }
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"), "GetAddress");
    // The tracker is the watcher's parent and the context of the lambda, so an answer that comes
    // after the tracker is destroyed never reaches it.
    auto *watcher = new QDBusPendingCallWatcher(session.asyncCall(ask, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QString> address = *call;
        if (address.isError() || address.value().isEmpty()) {
            qCInfo(lcQovaAccessibility, "AtSpiFocusTracker: the accessibility bus has no address: %s",
                qPrintable(address.error().message()));
            return;
        }
        connectTo(address.value());
    });
}

void AtSpiFocusTracker::connectTo(const QString &address)
{
    m_bus = QDBusConnection::connectToBus(address, m_connectionName);
    if (!m_bus.isConnected()) {
        qCWarning(lcQovaAccessibility, "AtSpiFocusTracker: cannot reach the accessibility bus: %s",
            qPrintable(m_bus.lastError().message()));
        return;
    }
    // The empty service and path match every sender and object. The slot takes the whole message
    // because the sender's name and path, which identify the element, are not among the arguments.
    m_connected = m_bus.connect(QString(), QString(), QString::fromLatin1(kEventInterface),
        QStringLiteral("StateChanged"), this, SLOT(stateChanged(QDBusMessage)));
    // Applications send their focus events only while someone listens for them.
    QDBusMessage listen = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
        QStringLiteral("/org/a11y/atspi/registry"), QStringLiteral("org.a11y.atspi.Registry"), "RegisterEvent");
    listen << QString::fromLatin1(kFocusedEvent);
    m_bus.asyncCall(listen);
}

AtSpiFocusTracker::~AtSpiFocusTracker()
{
    // Qt keeps a named connection open until its name is disconnected, so it would otherwise
    // outlive the tracker.
    QDBusConnection::disconnectFromBus(m_connectionName);
}

// A loss clears the stored element only when it comes from that same element. If B's gain arrives
// before A's loss, the late loss leaves B in place.
void AtSpiFocusTracker::stateChanged(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    if (args.size() < 2 || args.at(0).toString() != QLatin1String("focused"))
        return;
    const bool gained = args.at(1).toInt() != 0;
    if (gained) {
        m_focusedService = message.service();
        m_focusedPath = message.path();
    } else if (message.service() == m_focusedService && message.path() == m_focusedPath) {
        m_focusedService.clear();
        m_focusedPath.clear();
    }
}

// Asks the bus, not the application, who owns the stored service name. 0 means that no focus is
// known or the name has no owner to report.
qint64 AtSpiFocusTracker::focusedElementPid()
{
    if (!m_connected || m_focusedService.isEmpty() || !m_bus.interface())
        return 0;
    const QDBusReply<uint> pid = m_bus.interface()->servicePid(m_focusedService);
    return pid.isValid() ? qint64(pid.value()) : 0;
}

std::optional<QRect> AtSpiFocusTracker::focusedElementRect()
{
    if (!m_connected || m_focusedService.isEmpty())
        return std::nullopt;
    QDBusMessage ask = QDBusMessage::createMethodCall(
        m_focusedService, m_focusedPath, QStringLiteral("org.a11y.atspi.Component"), "GetExtents");
    ask << uint(0); // screen coordinates
    // Blocks the caller for at most m_timeout milliseconds, so an application that hangs costs
    // that long and then counts as having no answer.
    const QDBusMessage reply = m_bus.call(ask, QDBus::Block, m_timeout);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCInfo(lcQovaAccessibility, "AtSpiFocusTracker: the focused element does not tell where it is: %s",
            qPrintable(reply.errorMessage()));
        return std::nullopt;
    }
    const QDBusArgument extents = reply.arguments().first().value<QDBusArgument>();
    int x = 0, y = 0, width = 0, height = 0;
    extents.beginStructure();
    extents >> x >> y >> width >> height;
    extents.endStructure();
    // An empty rectangle, or one whose corner is negative on both axes, counts as no position:
    // (-1, -1) is refused, while (-200, 40) with a positive size passes.
    if (width <= 0 || height <= 0 || (x < 0 && y < 0))
        return std::nullopt;
    return QRect(x, y, width, height);
}

} // namespace qova
