#pragma once

#include <QString>
#include <QtGlobal>

namespace qova {

class ProcessTable;

/// Queries over the running processes of this user. An application is named by the file name
/// of its executable ("Qova" for the engine); a script is named by its interpreter.
class Processes
{
public:
    explicit Processes(ProcessTable &table);

    /// The processes of the system's table.
    static Processes &shared();

    /// True when a process of this user runs an executable with that file name.
    bool isProcessLaunchedWithPathName(const QString &name) const;
    /// How many processes of this user run an executable with that file name.
    int numberOfProcessLaunchedWithPathName(const QString &name) const;
    /// True when a process of this user runs an executable with the same file name as the
    /// path's last component (file names are compared, not whole paths).
    bool isProcessLaunchedWithPath(const QString &path) const;
    /// The process ID of the first (lowest) process of this user whose executable has that
    /// file name, or 0.
    qint64 PSNOfProcessWithName(const QString &name) const;
    /// Asks that process to quit and returns at once (the caller polls for its end). Nothing is
    /// sent when no process has the name; false then, or when the request failed.
    bool quitProcessWithName(const QString &name);

private:
    ProcessTable &m_table;
};

} // namespace qova
