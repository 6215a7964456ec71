/*
 * Starts dbus-daemon through ChildDaemon and publishes the address it prints in this process's
 * environment.
 */
#include "PrivateSessionBus.h"

namespace qova::test {

bool PrivateSessionBus::start()
{
    return startDaemon({QStringLiteral("--session")});
}

bool PrivateSessionBus::startWithConfig(const QString &configFile)
{
    return startDaemon({QStringLiteral("--config-file=") + configFile});
}

bool PrivateSessionBus::startDaemon(const QStringList &configArguments)
{
    // --nofork keeps the daemon as the direct child, so pid() and stop() reach it;
    // --print-address=1 puts the address on stdout, where it becomes firstLine.
    if (!m_daemon.start(QStringLiteral("dbus-daemon"),
            configArguments
                + QStringList {QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                    QStringLiteral("--print-address=1")},
            10000, &m_error))
        return false;
    m_address = m_daemon.firstLine;
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toLocal8Bit());
    return true;
}

PrivateSessionBus &PrivateSessionBus::shared()
{
    static PrivateSessionBus bus;
    // A failed start leaves m_error set, so later calls do not try again.
    if (bus.m_address.isEmpty() && bus.m_error.isEmpty())
        bus.start();
    return bus;
}

} // namespace qova::test
