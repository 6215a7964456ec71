#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace qova {

/// One running process as the workspace sees it.
struct ProcessInfo
{
    qint64 pid = 0;
    uint uid = 0;
    /// Absolute path of its executable, symbolic links resolved; empty when it cannot be read
    /// (another user's process, a kernel thread).
    QString executablePath;
};

/// Backend contract: the processes of the system and the polite request to quit.
/// The Linux backend reads /proc and sends SIGTERM; tests use a fixed table.
class ProcessTable
{
public:
    virtual ~ProcessTable() = default;

    /// Every process, in increasing process ID.
    virtual QList<ProcessInfo> processes() const = 0;
    /// The process, or a record with pid 0 when it is gone or has ended (a zombie).
    virtual ProcessInfo process(qint64 pid) const = 0;
    /// The user this program runs as: only that user's processes are looked at.
    virtual uint currentUser() const = 0;
    /// Asks the process to quit (it may clean up first); does not wait. False when the
    /// request could not be delivered.
    virtual bool requestQuit(qint64 pid) = 0;

    /// The backend of this system (the Linux one).
    static ProcessTable &system();
};

} // namespace qova
