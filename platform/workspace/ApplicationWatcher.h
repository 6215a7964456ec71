#pragma once

#include "ApplicationSource.h"

#include <QHash>
#include <QObject>
#include <QStringList>

namespace qova {

class ProcessTable;

/// The applications running on the desktop, which one is in front, and giving the front back.
///
/// An application is the absolute path of its executable. It runs while at least one of its
/// processes owns a window the window manager lists or was started by this program
/// (noteStartedProcess); it is launched with the first such process and terminated with the
/// last, whatever the number of its processes and windows. The front application owns the
/// active window; when it quits, no application is in front (frontApplicationChanged with an
/// empty new path) until a window comes to the front. Everything is learnt from the source's change signals in the
/// event loop of the thread the watcher lives in (the main thread): nothing is polled.
///
/// This program's own process is left out: it runs for as long as it watches, so its windows
/// neither launch nor terminate it, and its own window coming to the front (an alert) is no
/// change of front application, so the front can be given back to the application before it.
class ApplicationWatcher : public QObject
{
    Q_OBJECT

public:
    /// Watches the X display of $DISPLAY and the processes of this system.
    explicit ApplicationWatcher(QObject *parent = nullptr);
    /// Watches through that source (not owned) and resolves processes in that table.
    ApplicationWatcher(ApplicationSource &source, ProcessTable &table, QObject *parent = nullptr);
    ~ApplicationWatcher() override;

    /// The process taken for this program's own; the running process unless set.
    void setOwnProcessId(qint64 pid) { m_ownPid = pid; }

    /// Reads the applications running now without announcing them, then announces the front
    /// application (frontApplicationChanged with an empty previous path) when there is one.
    /// False, and a log line, when the desktop cannot be reached: nothing is ever signalled then.
    bool start();
    bool isWatching() const { return m_watching; }

    /// The running applications, in the order they were first seen.
    QStringList runningApplications() const { return m_running; }
    bool isApplicationRunning(const QString &path) const { return m_running.contains(path); }
    /// The application in front; empty before the first one is known.
    QString frontApplication() const { return m_frontPath; }
    /// The process and the application last in front other than this program (path empty when
    /// its executable cannot be read); 0 and empty before any.
    qint64 lastProcess() const { return m_lastPid; }
    QString lastApplication() const { return m_lastPath; }

    /// Counts a process this program started among the running applications until it ends.
    void noteStartedProcess(qint64 pid);

    /// Asks the window manager to bring the application's most recently active window (or its
    /// most recently listed one) to the front. False, and a log line, when the application has
    /// no listed window or the request cannot be sent. Returns without waiting for the change.
    bool activateApplication(const QString &path);
    /// Gives the front back to the last application other than this program.
    bool activateLastApplication();

Q_SIGNALS:
    void applicationLaunched(const QString &path);
    void applicationTerminated(const QString &path);
    void frontApplicationChanged(const QString &previousPath, const QString &newPath);

private:
    void readClientList();
    void readActiveWindow();
    void processEnded(qint64 pid);
    void updateApplications(bool announce);
    QString pathOf(qint64 pid) const;
    quint32 windowToActivate(qint64 pid, const QString &path) const;

    struct RecentWindow
    {
        quint32 window = 0;
        qint64 pid = 0;
        QString path;
    };

    ApplicationSource *m_source;
    ProcessTable &m_table;
    qint64 m_ownPid;
    bool m_watching = false;

    QList<ClientWindow> m_clients;
    QList<qint64> m_started;
    // Executable paths of the processes counted now. Kept while a process counts, so that its
    // path is still known after it has ended and a recycled process ID is read afresh.
    QHash<qint64, QString> m_paths;
    QStringList m_running;

    quint32 m_activeWindow = 0;
    // Windows that were active, most recent last; a window leaves when the list drops it.
    QList<RecentWindow> m_recentWindows;
    QString m_frontPath;
    qint64 m_lastPid = 0;
    QString m_lastPath;
};

} // namespace qova
