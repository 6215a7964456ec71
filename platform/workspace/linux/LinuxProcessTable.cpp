/*
 * Lists and inspects processes by reading a proc directory, and asks them to quit with a signal.
 * processes() collects the numeric directory names and passes each to process(), which drops those
 * that have ended. The proc root can be chosen for reading, but requestQuit() and currentUser()
 * act on the running system.
 */
#include "LinuxProcessTable.h"

#include "WorkspaceLog.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace qova {

namespace {

// A zombie has ended: only its parent has not yet collected it.
bool isZombie(const QString &procRoot, qint64 pid)
{
    // An unreadable stat file counts as an ended process.
    QFile stat(procRoot + QLatin1Char('/') + QString::number(pid) + QLatin1String("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may itself hold ") ": the state follows the last one.
    const int close = line.lastIndexOf(") ");
    // In "42 (a) b) S 1" the last ") " stands before S, the state. Z and X both mean ended, and so
    // does a line without the marker.
    return close < 0 || line.mid(close + 2, 1) == "Z" || line.mid(close + 2, 1) == "X";
}

} // namespace

ProcessTable &ProcessTable::system()
{
    static LinuxProcessTable table;
    return table;
}

LinuxProcessTable::LinuxProcessTable(QString procRoot)
    : m_procRoot(std::move(procRoot))
{
}

QString LinuxProcessTable::executableOf(const QString &procRoot, qint64 pid)
{
    const QByteArray link
        = QFile::encodeName(procRoot + QLatin1Char('/') + QString::number(pid) + QLatin1String("/exe"));
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(link.constData(), target.data(), size_t(target.size()));
    // readlink() cuts long targets without telling, so a result that fills the buffer is rejected
    // as possibly incomplete.
    if (length <= 0 || length >= target.size())
        return {};
    target.truncate(length);
    static const QByteArray kDeleted = " (deleted)";
    if (target.endsWith(kDeleted))
        target.chop(kDeleted.size());
    return QFile::decodeName(target);
}

ProcessInfo LinuxProcessTable::process(qint64 pid) const
{
    if (pid <= 0)
        return {};
    const QString dir = m_procRoot + QLatin1Char('/') + QString::number(pid);
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(dir).constData(), &st) != 0 || isZombie(m_procRoot, pid))
        return {};
    ProcessInfo info;
    info.pid = pid;
    info.uid = st.st_uid;
    // The path may be empty when the link cannot be read; the process is still reported.
    info.executablePath = executableOf(m_procRoot, pid);
    return info;
}

QList<ProcessInfo> LinuxProcessTable::processes() const
{
    QList<qint64> pids;
    const QStringList entries = QDir(m_procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        // Skips directories that are not processes, such as "sys".
        const qint64 pid = entry.toLongLong(&ok);
        if (ok && pid > 0)
            pids.append(pid);
    }
    // Numeric order puts 9 before 10, unlike the order of names.
    std::sort(pids.begin(), pids.end());
    QList<ProcessInfo> result;
    result.reserve(pids.size());
    for (const qint64 pid : std::as_const(pids)) {
        // A process can end between the listing and this read; pid 0 marks that case.
        ProcessInfo info = process(pid);
        if (info.pid != 0)
            result.append(std::move(info));
    }
    return result;
}

uint LinuxProcessTable::currentUser() const
{
    return ::getuid();
}

bool LinuxProcessTable::requestQuit(qint64 pid)
{
    // kill() takes zero and negative numbers as groups of processes, so they must not reach it.
    if (pid <= 0)
        return false;
    // SIGTERM can be handled or ignored: true means the signal was sent, not that the process
    // ended.
    if (::kill(pid_t(pid), SIGTERM) != 0) {
        qCInfo(lcWorkspace) << "quitProcessWithName: cannot signal process" << pid << std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace qova
