#pragma once

#include "ProcessTable.h"

namespace qova::testing {

/// A fixed process table for tests: processes are added by hand, quit requests are recorded
/// (and end the process) instead of being sent.
class FakeProcessTable : public ProcessTable
{
public:
    QList<ProcessInfo> processes() const override { return m_processes; }
    ProcessInfo process(qint64 pid) const override;
    uint currentUser() const override { return m_user; }
    bool requestQuit(qint64 pid) override;

    void add(qint64 pid, const QString &executablePath, uint uid = 1000);
    void setCurrentUser(uint uid) { m_user = uid; }
    QList<qint64> quitRequests() const { return m_quitRequests; }

private:
    QList<ProcessInfo> m_processes;
    QList<qint64> m_quitRequests;
    uint m_user = 1000;
};

} // namespace qova::testing
