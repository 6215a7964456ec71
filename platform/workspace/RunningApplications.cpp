#include "RunningApplications.h"

#include "ProcessTable.h"
#include "WorkspaceLog.h"
#include "x11/X11ClientList.h"

namespace qova {

RunningApplications::RunningApplications(ProcessTable &table)
    : m_table(table)
{
}

RunningApplications &RunningApplications::shared()
{
    static RunningApplications applications(ProcessTable::system());
    return applications;
}

void RunningApplications::noteStartedProcess(qint64 pid)
{
    if (pid <= 0)
        return;
    QMutexLocker locker(&m_lock);
    if (!m_started.contains(pid))
        m_started.append(pid);
}

QStringList RunningApplications::launchedAppPathArray()
{
    QString error;
    const std::optional<QList<qint64>> windowOwners = X11ClientList::clientPids({}, &error);
    if (!windowOwners) {
        qCInfo(lcWorkspace).noquote() << "launchedAppPathArray:" << error;
        return {};
    }
    QList<qint64> pids = *windowOwners;
    {
        QMutexLocker locker(&m_lock);
        // Forget the started processes that have ended, so a recycled process ID is not
        // taken for one of ours.
        m_started.removeIf([this](qint64 pid) { return m_table.process(pid).pid == 0; });
        pids.append(m_started);
    }
    QStringList paths;
    for (const qint64 pid : std::as_const(pids)) {
        const QString path = m_table.process(pid).executablePath;
        if (!path.isEmpty() && !paths.contains(path))
            paths.append(path);
    }
    return paths;
}

} // namespace qova
