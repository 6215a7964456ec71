#include "QVChildProcess.h"

#include <QVActionRunner.h>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPollMs = 20;

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A file descriptor closed when it goes out of scope.
struct Fd
{
    int fd = -1;
    Fd() = default;
    explicit Fd(int f)
        : fd(f)
    {
    }
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    void reset()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    return fd >= 0 ? int(fd) : -1;
#else
    Q_UNUSED(pid);
    return -1;
#endif
}

// Whether the child has ended, without reaping it: while it is an unreaped zombie its process ID,
// and with it the process group's ID, cannot be given to anyone else.
bool hasEnded(pid_t pid)
{
    siginfo_t info {};
    for (;;) {
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
            return info.si_pid == pid;
        if (errno != EINTR)
            return true; // not our child any more: nothing left to wait for
    }
}

void readAvailable(Fd &out, QVChildOutcome &outcome, qsizetype limit)
{
    char buffer[4096];
    while (out.fd >= 0) {
        const ssize_t n = ::read(out.fd, buffer, sizeof buffer);
        if (n > 0) {
            outcome.outputSize += n;
            const qsizetype room = limit - outcome.output.size();
            if (room > 0)
                outcome.output.append(buffer, std::min<qsizetype>(room, n));
            continue;
        }
        if (n == 0) {
            out.reset(); // every writer has closed it
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            out.reset();
        return;
    }
}

} // namespace

QList<qint64> QVChildProcess::processGroupMembers(qint64 group)
{
    QList<qint64> members;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (comm) state ppid pgrp ...": the command name may hold spaces and parentheses.
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 3)
            continue;
        if (fields.at(2).toLongLong() == group && fields.at(0) != "Z" && fields.at(0) != "X")
            members.append(pid);
    }
    return members;
}

QVChildOutcome QVChildProcess::startDetached(
    const QStringList &arguments, std::function<void(const QVChildOutcome &)> onEnd)
{
    QVChildOutcome outcome;
    if (arguments.isEmpty() || arguments.first().isEmpty()) {
        outcome.reason = QStringLiteral("no program to run");
        return outcome;
    }
    std::vector<std::string> storage;
    storage.reserve(arguments.size());
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit().toStdString());
    std::vector<char *> argv;
    for (std::string &s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own: no stop of a shortcut and no signal to the engine's group reaches it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig :
        {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM, SIGTSTP, SIGTTIN, SIGTTOU})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    pid_t pid = 0;
    const int spawnError = ::posix_spawnp(&pid, argv.front(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawnError != 0) {
        outcome.reason = errnoText(spawnError);
        return outcome;
    }
    outcome.kind = QVChildOutcome::Kind::Started;
    try {
        std::thread([pid, onEnd = std::move(onEnd)] {
            int status = 0;
            pid_t reaped = -1;
            do {
                reaped = ::waitpid(pid, &status, 0);
            } while (reaped < 0 && errno == EINTR);
            if (reaped != pid || !onEnd)
                return;
            QVChildOutcome end;
            if (WIFSIGNALED(status)) {
                end.kind = QVChildOutcome::Kind::Signalled;
                end.signal = WTERMSIG(status);
            } else {
                end.kind = QVChildOutcome::Kind::Exited;
                end.exitStatus = WEXITSTATUS(status);
            }
            onEnd(end);
        }).detach();
    } catch (const std::system_error &) {
        // Nobody collects its end: it stays a zombie until the engine quits, which is all.
    }
    return outcome;
}

QVChildOutcome QVChildProcess::run(const QStringList &arguments, QVActionRunner &runner, const Options &options)
{
    QVChildOutcome outcome;
    if (arguments.isEmpty() || arguments.first().isEmpty()) {
        outcome.reason = QStringLiteral("no program to run");
        return outcome;
    }

    std::vector<std::string> storage;
    storage.reserve(arguments.size());
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit().toStdString());
    std::vector<char *> argv;
    for (std::string &s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        outcome.reason = errnoText(errno);
        return outcome;
    }
    Fd out(pipeFds[0]);
    Fd childOut(pipeFds[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, childOut.fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, childOut.fd, STDERR_FILENO);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so that a stop can end it with everything it started; no blocked
    // signals and no ignored ones inherited from the engine.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig :
        {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM, SIGTSTP, SIGTTIN, SIGTTOU})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    // The engine's own entries, not copies: this is on the way from a hot key to its command.
    const QByteArray pwdEntry = options.pwd.isEmpty() ? QByteArray() : "PWD=" + options.pwd;
    std::vector<char *> envp;
    if (!pwdEntry.isEmpty()) {
        for (char **entry = environ; *entry; ++entry) {
            if (std::strncmp(*entry, "PWD=", 4) != 0)
                envp.push_back(*entry);
        }
        envp.push_back(const_cast<char *>(pwdEntry.constData()));
        envp.push_back(nullptr);
    }
    pid_t pid = 0;
    const int spawnError
        = ::posix_spawnp(&pid, argv.front(), &actions, &attributes, argv.data(), envp.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    childOut.reset();
    if (spawnError != 0) {
        outcome.reason = errnoText(spawnError);
        return outcome;
    }

    if (options.started)
        options.started();
    ::fcntl(out.fd, F_SETFL, ::fcntl(out.fd, F_GETFL) | O_NONBLOCK);
    Fd pidFd(openPidFd(pid));

    // The runner's stop handler only wakes this thread (it runs under the runner's lock and must
    // be short); the signals are sent from here, where the grace period is kept.
    auto stopWake = std::make_shared<Fd>(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    const quint64 stopToken = stopWake->fd >= 0 ? runner.addStopHandler([stopWake] {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(stopWake->fd, &one, sizeof one);
    })
                                                : 0;
    // Without a stop handler or a process descriptor, the runner and the child are asked.
    const bool polling = stopToken == 0 || pidFd.fd < 0;

    bool stopAsked = false;
    bool stopping = false;
    bool killed = false;
    Clock::time_point graceEnd;
    auto endGroup = [&] {
        if (!stopping && (stopAsked || !runner.canGoRunning())) {
            stopping = true;
            ::kill(-pid, SIGTERM);
            graceEnd = Clock::now() + options.grace;
        }
        if (stopping && !killed && Clock::now() >= graceEnd) {
            ::kill(-pid, SIGKILL);
            killed = true;
        }
    };

    endGroup();
    while (!hasEnded(pid)) {
        int timeout = -1;
        if (polling)
            timeout = kPollMs;
        else if (stopping && !killed)
            timeout = int(std::max<qint64>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(graceEnd - Clock::now()).count() + 1));
        pollfd fds[3] = {{pidFd.fd, POLLIN, 0}, {out.fd, POLLIN, 0}, {stopWake->fd, POLLIN, 0}};
        const int ready = ::poll(fds, 3, timeout);
        if (ready > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            readAvailable(out, outcome, options.outputLimit);
        if (ready > 0 && (fds[2].revents & POLLIN)) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(stopWake->fd, &count, sizeof count);
            stopAsked = true;
        }
        endGroup();
    }
    // The leader has ended: from here on only this thread decides what else to end.
    if (stopToken)
        runner.removeStopHandler(stopToken);

    if (stopping) {
        // The leader is gone; give the rest of its group what is left of the grace period.
        while (!killed && !processGroupMembers(pid).isEmpty()) {
            readAvailable(out, outcome, options.outputLimit);
            if (Clock::now() >= graceEnd) {
                ::kill(-pid, SIGKILL);
                killed = true;
                break;
            }
            ::usleep(kPollMs * 1000);
        }
        // The group's ID is still ours while the leader is unreaped: a last SIGKILL reaches
        // only what this command started.
        if (!processGroupMembers(pid).isEmpty())
            ::kill(-pid, SIGKILL);
    }
    readAvailable(out, outcome, options.outputLimit);

    int status = 0;
    pid_t reaped = -1;
    do {
        reaped = ::waitpid(pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    if (reaped != pid) {
        outcome.kind = QVChildOutcome::Kind::Lost;
        outcome.reason = errnoText(errno);
    } else if (stopping) {
        outcome.kind = QVChildOutcome::Kind::Stopped;
        outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    } else if (WIFSIGNALED(status)) {
        outcome.kind = QVChildOutcome::Kind::Signalled;
        outcome.signal = WTERMSIG(status);
    } else {
        outcome.kind = QVChildOutcome::Kind::Exited;
        outcome.exitStatus = WEXITSTATUS(status);
    }
    return outcome;
}
