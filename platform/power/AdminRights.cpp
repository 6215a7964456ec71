/*
 * Tells whether polkit can be reached and lets one thread at a time hold a privileged step. A
 * start either takes the step, deepens the one its thread holds, or is counted as refused; the
 * thread's stops undo these. m_lock guards the owner, the depth and the refusal counts, and
 * m_stepEnded wakes a waiting thread when the step is free.
 */
#include "AdminRights.h"

#include "PowerLog.h"

#include <QDBusMessage>

namespace qova {

namespace {

const QString kPolkitService = QStringLiteral("org.freedesktop.PolicyKit1");
constexpr int kBusTimeoutMs = 2000;

QDBusMessage callBusDaemon(const QDBusConnection &bus, const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), method);
    call.setArguments(arguments);
    // Block (not BlockWithGui): the answer comes from the bus daemon, and no event of the
    // calling thread runs meanwhile.
    return bus.call(call, QDBus::Block, kBusTimeoutMs);
}

} // namespace

AdminRights::AdminRights(const QString &systemBusAddress)
    : m_bus(systemBusAddress)
{
}

// Asks the bus daemon, not polkit itself, so polkitd is not started by the question. Two calls of
// up to 2000 ms each may block the caller for about 4 s.
bool AdminRights::canRunAsAdmin() const
{
    if (!m_bus.isConnected()) {
        qCInfo(lcPower, "AdminRights canRunAsAdmin: no connection to %s (%s)", qPrintable(m_bus.description()),
            qPrintable(m_bus.error()));
        return false;
    }
    const QDBusConnection bus = m_bus.connection();
    const QDBusMessage owner = callBusDaemon(bus, QStringLiteral("NameHasOwner"), {kPolkitService});
    if (owner.type() == QDBusMessage::ReplyMessage && owner.arguments().value(0).toBool())
        return true;
    // polkitd is often started on demand, at the first question put to it.
    const QDBusMessage activatable = callBusDaemon(bus, QStringLiteral("ListActivatableNames"), {});
    if (activatable.type() == QDBusMessage::ReplyMessage
        && activatable.arguments().value(0).toStringList().contains(kPolkitService))
        return true;
    if (owner.type() == QDBusMessage::ErrorMessage)
        qCInfo(
            lcPower, "AdminRights canRunAsAdmin: the bus daemon did not answer: %s", qPrintable(owner.errorMessage()));
    return false;
}

// Each call needs a stopRunAsAdmin() on the same thread, even after false. While another thread
// holds the step this waits without a time limit, so a missing stop blocks the others.
bool AdminRights::startRunAsAdmin()
{
    const auto self = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> locker(m_lock);
        // A nested start only deepens the step; waiting below for depth 0 would make the thread
        // wait for itself.
        if (m_depth > 0 && m_owner == self) {
            ++m_depth;
            return true;
        }
    }
    // Asked outside the lock: the bus call must not hold up the other threads' stops.
    if (!canRunAsAdmin()) {
        std::lock_guard<std::mutex> locker(m_lock);
        // A missing entry starts at 0, so two refused starts count 2 and two stops erase it again.
        ++m_refused[self];
        qCInfo(lcPower, "AdminRights startRunAsAdmin: polkit is not on %s: the step runs with the user's rights",
            qPrintable(m_bus.description()));
        return false;
    }
    std::unique_lock<std::mutex> locker(m_lock);
    // The condition is checked again after each wake-up, as another thread may have taken the step
    // first.
    m_stepEnded.wait(locker, [this] { return m_depth == 0; });
    m_owner = self;
    m_depth = 1;
    return true;
}

void AdminRights::stopRunAsAdmin()
{
    const auto self = std::this_thread::get_id();
    std::unique_lock<std::mutex> locker(m_lock);
    if (m_depth > 0 && m_owner == self) {
        // Only the outermost stop frees the step: after two starts the depth goes from 2 to 1,
        // then 0. Waking one thread is enough, since only one can take it.
        if (--m_depth == 0) {
            m_owner = {};
            locker.unlock();
            m_stepEnded.notify_one();
        }
        return;
    }
    // Matches the stop to an earlier refused start, which holds no step and has nobody to wake.
    auto refused = m_refused.find(self);
    if (refused != m_refused.end()) {
        if (--refused->second == 0)
            m_refused.erase(refused);
        return;
    }
    qCInfo(lcPower, "AdminRights stopRunAsAdmin: no privileged step of this thread to end: ignored");
}

bool AdminRights::isRunningAsAdmin() const
{
    std::lock_guard<std::mutex> locker(m_lock);
    return m_depth > 0 && m_owner == std::this_thread::get_id();
}

} // namespace qova
