/*
 * Keeps the processes in one list ordered by pid, finds them by walking it, and drops them when
 * they are asked to quit.
 */
#include "FakeProcessTable.h"

#include <algorithm>

namespace qova::testing {

ProcessInfo FakeProcessTable::process(qint64 pid) const
{
    for (const ProcessInfo &info : m_processes) {
        if (info.pid == pid)
            return info;
    }
    return {};
}

bool FakeProcessTable::requestQuit(qint64 pid)
{
    // Recorded before the search, so a request for an unknown pid is kept too, though it returns
    // false.
    m_quitRequests.append(pid);
    return m_processes.removeIf([pid](const ProcessInfo &info) { return info.pid == pid; }) > 0;
}

void FakeProcessTable::add(qint64 pid, const QString &executablePath, uint uid)
{
    m_processes.append({pid, uid, executablePath});
    std::sort(m_processes.begin(), m_processes.end(),
        [](const ProcessInfo &a, const ProcessInfo &b) { return a.pid < b.pid; });
}

} // namespace qova::testing
