#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QString>

namespace qova {

// A connection to the bus the system services (logind, polkit) are on. Which bus:
// - the address given, when not empty;
// - else the address in the environment variable QOVA_SYSTEM_BUS_ADDRESS, when set (tests point
//   it at a private bus);
// - else the standard system bus (which libdbus lets DBUS_SYSTEM_BUS_ADDRESS override).
// A connection made to an address belongs to this object and is closed with it; the standard
// system bus connection is shared by the whole process and stays.
class SystemBus
{
public:
    explicit SystemBus(const QString &address = {});
    ~SystemBus();
    SystemBus(const SystemBus &) = delete;
    SystemBus &operator=(const SystemBus &) = delete;

    QDBusConnection connection() const { return m_connection; }
    bool isConnected() const { return m_connection.isConnected(); }
    // For log lines: the address, or "the system bus".
    QString description() const;
    // Why there is no connection, when there is none.
    QString error() const { return m_connection.lastError().message(); }

    static constexpr const char *kAddressVariable = "QOVA_SYSTEM_BUS_ADDRESS";

private:
    QString m_address;
    QString m_connectionName;
    QDBusConnection m_connection;
};

} // namespace qova
