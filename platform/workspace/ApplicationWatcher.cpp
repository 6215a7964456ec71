/*
 * Turns the signals of an ApplicationSource into launches, terminations and front changes of
 * applications, told apart by executable path. Window list changes, processes noted as started and
 * the ends of those processes lead to updateApplications, which recounts the processes and reports
 * the difference from m_running. Active window changes go through readActiveWindow instead, which
 * also keeps the order of use that windowToActivate searches from the newest back. Until start()
 * succeeds, the two read methods return at once, while noted processes are counted without a
 * signal.
 */
#include "ApplicationWatcher.h"

#include "ProcessTable.h"
#include "WorkspaceLog.h"
#include "x11/X11ApplicationSource.h"

#include <QCoreApplication>

#include <algorithm>

namespace qova {

ApplicationWatcher::ApplicationWatcher(QObject *parent)
    : ApplicationWatcher(*new X11ApplicationSource(), ProcessTable::system(), parent)
{
    // The source is created before this object is a QObject that could be its parent, so ownership
    // is taken here: as a child it is deleted with the watcher.
    m_source->setParent(this);
}

ApplicationWatcher::ApplicationWatcher(ApplicationSource &source, ProcessTable &table, QObject *parent)
    : QObject(parent)
    , m_source(&source)
    , m_table(table)
    , m_ownPid(QCoreApplication::applicationPid())
{
    connect(m_source, &ApplicationSource::clientListChanged, this, &ApplicationWatcher::readClientList);
    connect(m_source, &ApplicationSource::activeWindowChanged, this, &ApplicationWatcher::readActiveWindow);
    connect(m_source, &ApplicationSource::processEnded, this, &ApplicationWatcher::processEnded);
}

ApplicationWatcher::~ApplicationWatcher() = default;

bool ApplicationWatcher::start()
{
    if (m_watching)
        return true;
    QString error;
    if (!m_source->open(&error)) {
        qCInfo(lcWorkspace).noquote() << "ApplicationWatcher start:" << error << "- applications are not watched";
        return false;
    }
    // Set before readActiveWindow, which returns at once while this is false. The silent update
    // comes first, so the front application is announced against a running list that is already
    // filled.
    m_watching = true;
    m_clients = m_source->clientWindows();
    updateApplications(false);
    readActiveWindow();
    return true;
}

QString ApplicationWatcher::pathOf(qint64 pid) const
{
    const auto known = m_paths.constFind(pid);
    return known != m_paths.constEnd() ? *known : m_table.process(pid).executablePath;
}

void ApplicationWatcher::noteStartedProcess(qint64 pid)
{
    if (pid <= 0 || pid == m_ownPid || m_started.contains(pid))
        return;
    // A process is counted only once its end is being watched, because processEnded is what takes
    // it out of m_started again.
    if (!m_source->watchProcess(pid)) {
        qCDebug(lcWorkspace, "ApplicationWatcher noteStartedProcess: process %lld has ended already", pid);
        return;
    }
    m_started.append(pid);
    // Before start() this counts silently, and start() does not announce the application later
    // either: it is in m_running by then.
    updateApplications(m_watching);
}

void ApplicationWatcher::processEnded(qint64 pid)
{
    // Ends of processes that were not noted change nothing. A noted process whose window is still
    // in m_clients keeps counting until the window list drops it.
    if (m_started.removeAll(pid) > 0)
        updateApplications(m_watching);
}

void ApplicationWatcher::readClientList()
{
    if (!m_watching)
        return;
    m_clients = m_source->clientWindows();
    // Without this, windowToActivate could choose a window that no longer exists.
    m_recentWindows.removeIf([this](const RecentWindow &recent) {
        return std::none_of(m_clients.cbegin(), m_clients.cend(),
            [&recent](const ClientWindow &client) { return client.window == recent.window; });
    });
    updateApplications(true);
}

// Recounts from scratch and compares paths, not processes. With m_running [A, B] and processes
// that now give [B, C], terminated is [A], launched is [C] and m_running becomes [B, C]. A second
// process or window of B changes nothing.
void ApplicationWatcher::updateApplications(bool announce)
{
    QList<qint64> pids;
    for (const ClientWindow &client : std::as_const(m_clients)) {
        if (!pids.contains(client.pid))
            pids.append(client.pid);
    }
    for (const qint64 pid : std::as_const(m_started)) {
        if (!pids.contains(pid))
            pids.append(pid);
    }

    // Filled aside and swapped in after the loop, since pathOf still reads the previous m_paths: a
    // process counted both times keeps its path, and one that dropped out is forgotten.
    QHash<qint64, QString> paths;
    QStringList running;
    for (const qint64 pid : std::as_const(pids)) {
        if (pid <= 0 || pid == m_ownPid)
            continue;
        const QString path = pathOf(pid);
        // An unreadable path is stored too, as an empty string, but adds nothing to the running
        // list.
        paths.insert(pid, path);
        if (!path.isEmpty() && !running.contains(path))
            running.append(path);
    }
    m_paths = paths;

    QStringList terminated;
    for (const QString &path : std::as_const(m_running)) {
        if (!running.contains(path))
            terminated.append(path);
    }
    QStringList launched;
    for (const QString &path : std::as_const(running)) {
        if (!m_running.contains(path))
            launched.append(path);
    }
    // Brought up to date before the signals go out, so a slot that asks for the running
    // applications gets the new state. Removing in place and appending keeps the order of first
    // sight.
    m_running.removeIf([&terminated](const QString &path) { return terminated.contains(path); });
    m_running.append(launched);
    if (!announce)
        return;
    // An application that quits while another starts: the quit first, as it happened first or
    // at the same time.
    for (const QString &path : std::as_const(terminated)) {
        qCDebug(lcWorkspace).noquote() << "ApplicationWatcher applicationTerminated" << path;
        Q_EMIT applicationTerminated(path);
    }
    // The application in front quit: until another window comes to the front, no application
    // is in front (the window manager may leave no active window at all).
    if (terminated.contains(m_frontPath)) {
        const QString previous = std::exchange(m_frontPath, QString());
        qCDebug(lcWorkspace).noquote() << "ApplicationWatcher frontApplicationChanged" << previous << "-> none";
        Q_EMIT frontApplicationChanged(previous, QString());
    }
    for (const QString &path : std::as_const(launched)) {
        qCDebug(lcWorkspace).noquote() << "ApplicationWatcher applicationLaunched" << path;
        Q_EMIT applicationLaunched(path);
    }
}

void ApplicationWatcher::readActiveWindow()
{
    if (!m_watching)
        return;
    const ClientWindow active = m_source->activeWindow();
    // Stored before the checks below, even when it is 0 or this program's own window, because
    // activation requests pass it on to the source.
    m_activeWindow = active.window;
    // No window in front, or one whose process is unknown: the front application stays.
    if (active.window == 0 || active.pid <= 0)
        return;
    const QString path = active.pid == m_ownPid ? QString() : pathOf(active.pid);
    // Removing and appending moves the window to the end and refreshes its process and path: with
    // windows 1, 2, 3 recorded, activating 1 gives 2, 3, 1.
    m_recentWindows.removeIf([&active](const RecentWindow &recent) { return recent.window == active.window; });
    m_recentWindows.append({active.window, active.pid, path});
    if (active.pid == m_ownPid)
        return;
    // Kept even when the path is empty, so that activateLastApplication can still find the window
    // by its process.
    m_lastPid = active.pid;
    m_lastPath = path;
    // Moving between two windows of one application ends here without a signal, and an unreadable
    // path leaves the front application as it was.
    if (path.isEmpty() || path == m_frontPath)
        return;
    const QString previous = m_frontPath;
    m_frontPath = path;
    qCDebug(lcWorkspace).noquote() << "ApplicationWatcher frontApplicationChanged" << previous << "->" << path;
    Q_EMIT frontApplicationChanged(previous, path);
}

// A window matches by process or by path, and either is enough. A pid of 0 or an empty path
// switches off that half of the test; otherwise two processes with unreadable paths would pass for
// the same application. Returns 0 when nothing matches.
quint32 ApplicationWatcher::windowToActivate(qint64 pid, const QString &path) const
{
    const auto belongs = [&](qint64 owner, const QString &ownerPath) {
        return owner != m_ownPid && ((pid > 0 && owner == pid) || (!path.isEmpty() && ownerPath == path));
    };
    for (auto recent = m_recentWindows.crbegin(); recent != m_recentWindows.crend(); ++recent) {
        if (belongs(recent->pid, recent->path))
            return recent->window;
    }
    // Never active while watched: the window the window manager listed last is the newest.
    for (auto client = m_clients.crbegin(); client != m_clients.crend(); ++client) {
        if (belongs(client->pid, m_paths.value(client->pid)))
            return client->window;
    }
    return 0;
}

bool ApplicationWatcher::activateApplication(const QString &path)
{
    if (!m_watching || path.isEmpty())
        return false;
    const quint32 window = windowToActivate(0, path);
    if (window == 0) {
        qCInfo(lcWorkspace).noquote() << "ApplicationWatcher activateApplication: no window of" << path;
        return false;
    }
    return m_source->requestActivation(window, m_activeWindow);
}

bool ApplicationWatcher::activateLastApplication()
{
    if (!m_watching || m_lastPid == 0)
        return false;
    // The path is given along with the process, so when that process has no window left, a window
    // of another process of the same executable still serves.
    const quint32 window = windowToActivate(m_lastPid, m_lastPath);
    if (window == 0) {
        qCInfo(lcWorkspace,
            "ApplicationWatcher activateLastApplication: the last application (process %lld) has no "
            "window left",
            m_lastPid);
        return false;
    }
    return m_source->requestActivation(window, m_activeWindow);
}

} // namespace qova
