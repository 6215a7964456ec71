#pragma once

#include <QList>
#include <QMutex>
#include <QStringList>

namespace qova {

class ProcessTable;

/// The applications running on the desktop: the processes that own a window the window
/// manager lists, plus the processes this program started itself.
class RunningApplications
{
public:
    explicit RunningApplications(ProcessTable &table);

    static RunningApplications &shared();

    /// Executable paths of the running applications, in the window manager's order, then the
    /// ones this program started, each once. Empty (and a log line) without an X display.
    QStringList launchedAppPathArray();

    /// Counts a process this program started among the running applications while it runs.
    void noteStartedProcess(qint64 pid);

private:
    ProcessTable &m_table;
    QMutex m_lock;
    QList<qint64> m_started;
};

} // namespace qova
