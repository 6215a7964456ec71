#pragma once

#include "ProcessTable.h"

namespace qova {

/// Processes from /proc: the owner of /proc/<pid>, the executable from /proc/<pid>/exe.
class LinuxProcessTable : public ProcessTable
{
public:
    explicit LinuxProcessTable(QString procRoot = QStringLiteral("/proc"));

    QList<ProcessInfo> processes() const override;
    ProcessInfo process(qint64 pid) const override;
    uint currentUser() const override;
    bool requestQuit(qint64 pid) override;

    /// The executable of a process: the resolved /proc/<pid>/exe, without the " (deleted)"
    /// that the kernel adds once the file was replaced (after an upgrade) while it still runs.
    static QString executableOf(const QString &procRoot, qint64 pid);

private:
    QString m_procRoot;
};

} // namespace qova
