/*
 * Answers Inhibit() calls on a private bus and lets a test see which answers are still in use.
 * Each successful call adds an entry to m_inhibitors, and entries are not removed while the object
 * lives, so an index stays valid. Whether an inhibitor is held is not stored but read from its
 * pipe when asked. A deferred answer waits in m_deferred with its descriptor, and so counts as
 * held before the caller has it.
 */
#include "FakeLogind.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace qova::test {

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");

QString uniqueName()
{
    // Qt shares connections by name, so each fake needs a new one.
    static int counter = 0;
    return QStringLiteral("fake-logind-%1").arg(++counter);
}
} // namespace

FakeLogind::FakeLogind(const QString &busAddress, QObject *parent)
    : QObject(parent)
    , m_connectionName(uniqueName())
    , m_bus(QDBusConnection::connectToBus(busAddress, m_connectionName))
{
    // Stops at the first step that fails. Exporting the signals is what puts an emitted Qt signal
    // on the bus.
    m_registered = m_bus.isConnected() && m_bus.registerService(kService)
        && m_bus.registerObject(kPath, this,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals | QDBusConnection::ExportAllProperties);
}

FakeLogind::~FakeLogind()
{
    m_bus.unregisterObject(kPath);
    m_bus.unregisterService(kService);
    m_deferred.clear();
    QDBusConnection::disconnectFromBus(m_connectionName);
    for (const Inhibitor &inhibitor : std::as_const(m_inhibitors))
        ::close(inhibitor.readEnd);
}

QDBusUnixFileDescriptor FakeLogind::Inhibit(
    const QString &what, const QString &who, const QString &why, const QString &mode, const QDBusMessage &message)
{
    int ends[2];
    // Closed on exec, so that a child the test starts holds no copy of our own ends.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return {};
    // Recorded before the deferral check, so inhibitCount() includes calls not yet answered.
    m_inhibitors.append({what, who, why, mode, ends[0]});
    // The wrapper duplicates the descriptor, so the original must be closed below, or the pipe
    // would never hang up.
    QDBusUnixFileDescriptor handed(ends[1]); // a copy of its own
    ::close(ends[1]);
    if (m_defer) {
        message.setDelayedReply(true);
        m_deferred.append({message, handed});
        return {};
    }
    return handed;
}

void FakeLogind::sendDeferredReplies()
{
    // The local list closes its descriptors on return, leaving the receiver's copies to keep the
    // pipes open.
    const auto deferred = std::exchange(m_deferred, {});
    for (const auto &[call, fd] : deferred)
        m_bus.send(call.createReply(QVariant::fromValue(fd)));
}

int FakeLogind::inhibitCount(const QString &what) const
{
    int count = 0;
    for (const Inhibitor &inhibitor : m_inhibitors)
        count += inhibitor.what == what;
    return count;
}

int FakeLogind::heldCount(const QString &what) const
{
    int count = 0;
    for (int i = 0; i < m_inhibitors.size(); ++i)
        count += m_inhibitors[i].what == what && !isReleased(i);
    return count;
}

bool FakeLogind::isReleased(int index) const
{
    // Nothing is ever written: the read end only wakes up when the last write end is closed.
    pollfd entry {m_inhibitors.at(index).readEnd, POLLIN, 0};
    // A timeout of 0 makes this a check without waiting. POLLHUP is reported even though it is not
    // asked for.
    return ::poll(&entry, 1, 0) == 1 && (entry.revents & (POLLHUP | POLLIN));
}

int FakeLogind::lastIndex(const QString &what) const
{
    for (int i = m_inhibitors.size() - 1; i >= 0; --i) {
        if (m_inhibitors[i].what == what)
            return i;
    }
    return -1;
}

} // namespace qova::test
