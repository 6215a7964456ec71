#pragma once

#include "support/PrivateSessionBus.h"

#include <QByteArray>
#include <QString>

namespace qova::test {

// A private bus that plays the system bus for the whole test program, started at first use.
// It is a session-type bus: what matters here is only that it is another bus than the session
// one and that the code under test connects to the address it is given.
inline QString privateSystemBusAddress()
{
    static PrivateSessionBus bus;
    static const QString address = [] {
        // Starting it sets the session bus address of this process: put the old one back.
        const bool hadSession = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray session = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        bus.start();
        if (hadSession)
            qputenv("DBUS_SESSION_BUS_ADDRESS", session);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        return bus.address();
    }();
    return address;
}

} // namespace qova::test
