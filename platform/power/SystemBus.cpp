/*
 * Picks the bus address once, at construction, and opens either the shared system bus or a named
 * connection of its own. An empty connection name marks the shared one, which the destructor
 * leaves open.
 */
#include "SystemBus.h"

#include <atomic>

namespace qova {

namespace {

QString resolvedAddress(const QString &address)
{
    if (!address.isEmpty())
        return address;
    return qEnvironmentVariable(SystemBus::kAddressVariable);
}

QDBusConnection connect(const QString &address, const QString &name)
{
    if (address.isEmpty())
        return QDBusConnection::systemBus();
    return QDBusConnection::connectToBus(address, name);
}

QString uniqueConnectionName()
{
    // Qt hands back the existing connection for a name already in use, so each object needs its
    // own.
    static std::atomic<int> counter {0};
    return QStringLiteral("qova.systembus.%1").arg(++counter);
}

} // namespace

// The initialisers rely on the members' declaration order: address, name, connection.
SystemBus::SystemBus(const QString &address)
    : m_address(resolvedAddress(address))
    , m_connectionName(m_address.isEmpty() ? QString() : uniqueConnectionName())
    , m_connection(connect(m_address, m_connectionName))
{
}

SystemBus::~SystemBus()
{
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
}

QString SystemBus::description() const
{
    return m_address.isEmpty() ? QStringLiteral("the system bus") : m_address;
}

} // namespace qova
