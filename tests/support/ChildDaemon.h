#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QProcess;

namespace qova::test {

// A helper daemon (Xvfb, dbus-daemon) that announces itself by writing one line on stdout
// once it is ready: its display number, its bus address.
struct ChildDaemon
{
    std::unique_ptr<QProcess> process;
    QString firstLine;

    // Starts the program found on PATH and waits for its first line. False, with the reason in
    // error, when it is not installed, does not start, or says nothing in time.
    bool start(const QString &program, const QStringList &arguments, int timeoutMs, QString *error);
    // Ends it (TERM, then KILL) if it still runs.
    void stop();
    // Its process ID, 0 when it does not run.
    qint64 pid() const;
    ChildDaemon();
    ~ChildDaemon();
};

} // namespace qova::test
