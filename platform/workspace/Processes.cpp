#include "Processes.h"

#include "ProcessTable.h"
#include "WorkspaceLog.h"

#include <QFileInfo>

namespace qova {

namespace {

QString fileName(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace

Processes::Processes(ProcessTable &table)
    : m_table(table)
{
}

Processes &Processes::shared()
{
    static Processes processes(ProcessTable::system());
    return processes;
}

int Processes::numberOfProcessLaunchedWithPathName(const QString &name) const
{
    if (name.isEmpty())
        return 0;
    const uint user = m_table.currentUser();
    int count = 0;
    const QList<ProcessInfo> all = m_table.processes();
    for (const ProcessInfo &info : all) {
        if (info.uid == user && !info.executablePath.isEmpty() && fileName(info.executablePath) == name)
            ++count;
    }
    return count;
}

bool Processes::isProcessLaunchedWithPathName(const QString &name) const
{
    return PSNOfProcessWithName(name) != 0;
}

bool Processes::isProcessLaunchedWithPath(const QString &path) const
{
    QString p = path;
    if (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return isProcessLaunchedWithPathName(fileName(p));
}

qint64 Processes::PSNOfProcessWithName(const QString &name) const
{
    if (name.isEmpty())
        return 0;
    const uint user = m_table.currentUser();
    const QList<ProcessInfo> all = m_table.processes();
    for (const ProcessInfo &info : all) {
        if (info.uid == user && !info.executablePath.isEmpty() && fileName(info.executablePath) == name)
            return info.pid;
    }
    return 0;
}

bool Processes::quitProcessWithName(const QString &name)
{
    const qint64 pid = PSNOfProcessWithName(name);
    if (pid == 0) {
        qCDebug(lcWorkspace) << "quitProcessWithName: no process named" << name;
        return false;
    }
    return m_table.requestQuit(pid);
}

} // namespace qova
