#include "LogindPowerEvents.h"

#include "PowerLog.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QMutex>
#include <QMutexLocker>
#include <fcntl.h>
#include <unistd.h>

namespace qova {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

QString inhibitWhat(PowerEvent event)
{
    return event == PowerEvent::Sleep ? QStringLiteral("sleep") : QStringLiteral("shutdown");
}

QString inhibitWhy(PowerEvent event)
{
    return event == PowerEvent::Sleep ? QStringLiteral("Running the shortcuts of the sleep launchers")
                                      : QStringLiteral("Running the shortcuts of the shut-down launchers");
}

} // namespace

// One delay inhibitor and the state of its event. Shared with the waits, which close it from
// whichever thread releases the last hold, possibly after the backend is gone.
struct LogindPowerEvents::Inhibitor
{
    mutable QMutex lock;
    int fd = -1;
    // An Inhibit() call is on its way.
    bool requesting = false;
    // logind announced the event and has not ended it (wake, cancel)...
    bool underWay = false;
    // ...and we have let it go on: an inhibitor arriving now must not hold the system back.
    bool letGo = false;

    void letSystemGoOn()
    {
        QMutexLocker locker(&lock);
        if (underWay)
            letGo = true;
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
};

LogindPowerEvents::LogindPowerEvents(const QString &systemBusAddress, QObject *parent)
    : PowerEvents(parent)
    , m_bus(systemBusAddress)
    , m_inhibitors {std::make_shared<Inhibitor>(), std::make_shared<Inhibitor>()}
{
}

LogindPowerEvents::~LogindPowerEvents()
{
    // Answers still on their way are dropped before the connection closes.
    qDeleteAll(findChildren<QDBusPendingCallWatcher *>(Qt::FindDirectChildrenOnly));
    endWait(PowerEvent::Sleep);
    endWait(PowerEvent::PowerOff);
    for (const auto &inhibitor : m_inhibitors)
        inhibitor->letSystemGoOn();
}

bool LogindPowerEvents::holdsInhibitor(PowerEvent event) const
{
    const auto &inhibitor = m_inhibitors[int(event)];
    QMutexLocker locker(&inhibitor->lock);
    return inhibitor->fd >= 0;
}

bool LogindPowerEvents::start()
{
    if (m_started)
        return m_bus.isConnected();
    m_started = true;
    if (!m_bus.isConnected()) {
        qCInfo(lcPower,
            "LogindPowerEvents start: no connection to %s (%s): sleep, wake and power-off will not be "
            "reported",
            qPrintable(m_bus.description()), qPrintable(m_bus.error()));
        return false;
    }
    QDBusConnection bus = m_bus.connection();
    // Naming the service makes Qt accept these signals only from the current owner of logind's
    // name: another program on the bus cannot fake a sleep.
    bool followed
        = bus.connect(kService, kPath, kManager, QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)))
        && bus.connect(
            kService, kPath, kManager, QStringLiteral("PrepareForShutdown"), this, SLOT(onPrepareForShutdown(bool)));
    if (!followed)
        qCInfo(lcPower, "LogindPowerEvents start: cannot follow logind's signals on %s: %s",
            qPrintable(m_bus.description()), qPrintable(bus.lastError().message()));
    // Asked before the inhibitors, so the limit is known by the time they are held.
    readMaxDelay();
    takeInhibitor(PowerEvent::Sleep);
    takeInhibitor(PowerEvent::PowerOff);
    return true;
}

void LogindPowerEvents::readMaxDelay()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << kManager << QStringLiteral("InhibitDelayMaxSec");
    auto *watcher = new QDBusPendingCallWatcher(m_bus.connection().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *answer) {
        answer->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *answer;
        if (reply.isError()) {
            qCDebug(lcPower, "LogindPowerEvents: cannot read InhibitDelayMaxSec (%s): waits stay bounded by %lld ms",
                qPrintable(reply.error().message()), static_cast<long long>(m_maxDelay.count()));
            return;
        }
        const QVariant value = reply.value().variant();
        bool ok = false;
        const qulonglong microseconds = value.toULongLong(&ok);
        if (!ok || value.metaType().id() != QMetaType::ULongLong) {
            qCInfo(lcPower,
                "LogindPowerEvents: InhibitDelayMaxSec is not a number of microseconds (%s): waits stay "
                "bounded by %lld ms",
                value.metaType().name(), static_cast<long long>(m_maxDelay.count()));
            return;
        }
        // Rounded up: letting go a little after logind has gone on is harmless, before is not.
        const qulonglong milliseconds = (microseconds + 999) / 1000;
        m_maxDelay = std::chrono::milliseconds(qMin<qulonglong>(milliseconds, std::numeric_limits<int>::max()));
        qCDebug(lcPower, "LogindPowerEvents: logind waits at most %lld ms", static_cast<long long>(m_maxDelay.count()));
    });
}

void LogindPowerEvents::takeInhibitor(PowerEvent event)
{
    if (!m_bus.isConnected())
        return;
    const auto &inhibitor = m_inhibitors[int(event)];
    {
        QMutexLocker locker(&inhibitor->lock);
        if (inhibitor->fd >= 0 || inhibitor->requesting)
            return;
        inhibitor->requesting = true;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("Inhibit"));
    call << inhibitWhat(event) << QStringLiteral("Qova") << inhibitWhy(event) << QStringLiteral("delay");
    auto *watcher = new QDBusPendingCallWatcher(m_bus.connection().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, event](QDBusPendingCallWatcher *answer) { inhibitorAnswered(event, answer); });
}

void LogindPowerEvents::inhibitorAnswered(PowerEvent event, QDBusPendingCallWatcher *watcher)
{
    // The answer keeps its own copy of the descriptor: it must go soon, or logind would go on
    // seeing the inhibitor held after ours is closed.
    watcher->deleteLater();
    const auto &inhibitor = m_inhibitors[int(event)];
    {
        QMutexLocker locker(&inhibitor->lock);
        inhibitor->requesting = false;
    }
    QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
    if (reply.isError()) {
        const QDBusError error = reply.error();
        if (error.type() == QDBusError::ServiceUnknown
            || error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            m_available = false;
            if (!m_reportedMissing)
                qCInfo(lcPower,
                    "LogindPowerEvents: logind is not on %s (%s): sleep, wake and power-off will not be "
                    "reported",
                    qPrintable(m_bus.description()), qPrintable(error.message()));
            m_reportedMissing = true;
        } else {
            qCInfo(lcPower, "LogindPowerEvents: logind refused the %s delay inhibitor: %s: %s",
                qPrintable(inhibitWhat(event)), qPrintable(error.name()), qPrintable(error.message()));
        }
        return;
    }
    // Our own copy, closed on exec: a program the engine starts must not keep the system from
    // sleeping or powering off.
    const QDBusUnixFileDescriptor received = reply.value();
    const int fd = received.isValid() ? ::fcntl(received.fileDescriptor(), F_DUPFD_CLOEXEC, 3) : -1;
    if (fd < 0) {
        qCInfo(lcPower, "LogindPowerEvents: logind's %s inhibitor came without a usable file descriptor",
            qPrintable(inhibitWhat(event)));
        return;
    }
    m_available = true;
    QMutexLocker locker(&inhibitor->lock);
    if (inhibitor->underWay && inhibitor->letGo) {
        // Asked for before the event, answered after we let it go on: holding it now would keep
        // the system waiting for nothing. A new one is taken when the event ends.
        ::close(fd);
        qCDebug(lcPower, "LogindPowerEvents: the %s inhibitor came after the system was let go: closed",
            qPrintable(inhibitWhat(event)));
        return;
    }
    if (inhibitor->fd >= 0)
        ::close(inhibitor->fd);
    inhibitor->fd = fd;
    qCDebug(lcPower, "LogindPowerEvents: holding a %s delay inhibitor", qPrintable(inhibitWhat(event)));
}

void LogindPowerEvents::beginEvent(PowerEvent event)
{
    const auto &inhibitor = m_inhibitors[int(event)];
    {
        QMutexLocker locker(&inhibitor->lock);
        if (inhibitor->underWay) {
            qCDebug(lcPower, "LogindPowerEvents: the %s is announced again: already under way", powerEventName(event));
            return;
        }
        inhibitor->underWay = true;
        inhibitor->letGo = false;
        if (inhibitor->fd < 0)
            qCInfo(lcPower,
                "LogindPowerEvents: the %s is announced while no delay inhibitor is held: the system will "
                "not wait",
                powerEventName(event));
    }
    announce(
        event, [inhibitor] { inhibitor->letSystemGoOn(); }, m_maxDelay);
}

void LogindPowerEvents::endEvent(PowerEvent event)
{
    endWait(event);
    const auto &inhibitor = m_inhibitors[int(event)];
    {
        QMutexLocker locker(&inhibitor->lock);
        inhibitor->underWay = false;
        inhibitor->letGo = false;
    }
    // logind's limit may have been changed meanwhile; the answer comes before the next event.
    readMaxDelay();
    takeInhibitor(event);
}

void LogindPowerEvents::onPrepareForSleep(bool starting)
{
    if (starting) {
        beginEvent(PowerEvent::Sleep);
        return;
    }
    endEvent(PowerEvent::Sleep);
    reportWake();
}

void LogindPowerEvents::onPrepareForShutdown(bool starting)
{
    if (starting) {
        beginEvent(PowerEvent::PowerOff);
        return;
    }
    endEvent(PowerEvent::PowerOff);
    if (isPoweringOff())
        reportPowerOffCancelled();
}

} // namespace qova
