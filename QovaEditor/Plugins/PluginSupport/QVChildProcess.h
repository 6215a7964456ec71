#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

class QVActionRunner;

/// How a child process run by an action ended.
struct QVChildOutcome
{
    enum class Kind {
        Exited, ///< ended by itself with exitStatus
        Signalled, ///< ended by a signal nobody here sent (signal)
        Stopped, ///< the run was stopped and the process group was ended
        Started, ///< started on its own (startDetached), not waited for
        FailedToStart, ///< could not be started (reason)
        Lost, ///< its end could not be learnt (reason)
    };
    Kind kind = Kind::FailedToStart;
    int exitStatus = 0;
    int signal = 0;
    QString reason;
    /// What it wrote on its standard output and error, up to the output limit.
    QByteArray output;
    qint64 outputSize = 0;

    bool succeeded() const { return kind == Kind::Exited && exitStatus == 0; }
};

/// Runs a program for an action as a child process in a process group of its own, and waits for
/// it while the run goes on.
///
/// The child gets /dev/null as its input and one pipe for its output and errors, which is read
/// while it runs (so it never blocks on a full pipe) and kept up to a limit. When the runner's
/// canGoRunning() turns false the whole group is ended: SIGTERM, then SIGKILL for whatever is
/// still there after a grace period, so a stopped run leaks no process. When the program ends by
/// itself, processes it left running in the background are left alone: starting them may have
/// been the command's purpose.
class QVChildProcess
{
public:
    struct Options
    {
        std::chrono::milliseconds grace {1500};
        qsizetype outputLimit = 16 * 1024;
        /// The child's "PWD" in place of the engine's; empty: the engine's environment as it is.
        QByteArray pwd;
        /// Called on the calling thread once the program has started, before it is waited for:
        /// what is only said about a run (a log line) is said after the program is on its way.
        std::function<void()> started;
    };

    /// Runs arguments[0] (looked up on PATH) with the rest as its arguments, as given: no shell
    /// and no quoting of ours is involved.
    static QVChildOutcome run(const QStringList &arguments, QVActionRunner &runner, const Options &options);
    static QVChildOutcome run(const QStringList &arguments, QVActionRunner &runner)
    {
        return run(arguments, runner, Options());
    }

    /// Starts a program that lives on its own, such as a terminal window: in a session of its
    /// own, with /dev/null as its input and output (its errors go where the engine's go), and not
    /// waited for. Answers Started, or FailedToStart with the reason. A thread of its own
    /// collects its end and hands it to onEnd (when given) on that thread: Exited or Signalled.
    static QVChildOutcome startDetached(
        const QStringList &arguments, std::function<void(const QVChildOutcome &)> onEnd = {});

    /// Process IDs of the live members of a process group (zombies left out).
    static QList<qint64> processGroupMembers(qint64 group);
};
