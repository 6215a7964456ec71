#pragma once

#include "ChildDaemon.h"

#include <QString>
#include <QStringList>

namespace qova::test {

// A private session bus (dbus-daemon --session), so tests never talk to the user's bus.
// start() sets DBUS_SESSION_BUS_ADDRESS for this process and its children; it must run
// before the first use of QDBusConnection::sessionBus(), which keeps its first connection.
class PrivateSessionBus
{
public:
    bool start();
    // Starts the daemon with another configuration file in place of the standard session one
    // (e.g. one that lets connections of other Unix users in, to test refusing them).
    bool startWithConfig(const QString &configFile);
    QString address() const { return m_address; }
    QString error() const { return m_error; }
    qint64 pid() const { return m_daemon.pid(); }

    static PrivateSessionBus &shared();

private:
    bool startDaemon(const QStringList &configArguments);

    ChildDaemon m_daemon;
    QString m_address;
    QString m_error;
};

} // namespace qova::test
