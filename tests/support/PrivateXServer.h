#pragma once

#include "ChildDaemon.h"

#include <QString>

namespace qova::test {

// A private Xvfb started with -displayfd, so parallel tests never share a display.
// start() sets DISPLAY for this process; the server ends with the object.
class PrivateXServer
{
public:
    // Returns false (and the reason in error()) when Xvfb cannot be started.
    bool start();
    QString display() const { return m_display; }
    QString error() const { return m_error; }
    qint64 pid() const { return m_daemon.pid(); }

    // One server for the whole test process, started on first use.
    static PrivateXServer &shared();

private:
    ChildDaemon m_daemon;
    QString m_display;
    QString m_error;
};

} // namespace qova::test
