/*
 * Holds one pidfd and notifier per watched process; the descriptor becomes readable when the
 * process ends, which leads to finish() and the ended() signal.
 */
#include "ProcessExitWatcher.h"

#include "WorkspaceLog.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

namespace qova {

ProcessExitWatcher::~ProcessExitWatcher()
{
    for (const Watch &watch : std::as_const(m_watches))
        ::close(watch.fd);
}

bool ProcessExitWatcher::watch(qint64 pid)
{
    if (pid <= 0)
        return false;
    if (m_watches.contains(pid))
        return true;
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd < 0) {
        // ESRCH means the process is already gone, an ordinary outcome that is not logged.
        if (errno != ESRCH)
            qCInfo(lcWorkspace, "ProcessExitWatcher watch: cannot watch process %lld: %s", pid, std::strerror(errno));
        return false;
    }
    auto *notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, pid] { finish(pid); });
    m_watches.insert(pid, {fd, notifier});
    return true;
}

void ProcessExitWatcher::finish(qint64 pid)
{
    // Taking the entry first makes a repeated call return early and lets a slot of ended() watch
    // the same number again.
    const Watch watch = m_watches.take(pid);
    if (!watch.notifier)
        return;
    watch.notifier->setEnabled(false);
    // Deleted later because finish() runs inside this notifier's own signal.
    watch.notifier->deleteLater();
    ::close(watch.fd);
    Q_EMIT ended(pid);
}

} // namespace qova
