/*
 * Simulates a desktop's windows and processes in memory for tests. Tests add windows, change the
 * active one or end processes, and the matching signals are emitted directly within those calls.
 * Activation requests and watched processes are recorded, and state is changed before its signal
 * so that slots see the new values.
 */
#include "FakeApplicationSource.h"

namespace qova::testing {

bool FakeApplicationSource::open(QString *error)
{
    if (m_unavailable.isEmpty())
        return true;
    if (error)
        *error = m_unavailable;
    return false;
}

ClientWindow FakeApplicationSource::activeWindow()
{
    for (const ClientWindow &window : std::as_const(m_windows)) {
        if (window.window == m_active)
            return window;
    }
    // An active window missing from the list is reported with pid 0.
    return {m_active, 0};
}

bool FakeApplicationSource::requestActivation(quint32 window, quint32 currentWindow)
{
    m_activations.append({window, currentWindow});
    // A request moves the active window only when following is on; it is recorded either way.
    if (m_follow)
        setActiveWindow(window);
    return true;
}

bool FakeApplicationSource::watchProcess(qint64 pid)
{
    m_watched.insert(pid);
    return true;
}

quint32 FakeApplicationSource::addWindow(qint64 pid)
{
    const quint32 window = m_nextWindow++;
    m_windows.append({window, pid});
    Q_EMIT clientListChanged();
    return window;
}

void FakeApplicationSource::removeWindow(quint32 window)
{
    m_windows.removeIf([window](const ClientWindow &w) { return w.window == window; });
    Q_EMIT clientListChanged();
    if (m_active == window)
        setActiveWindow(0);
}

void FakeApplicationSource::quitProcess(qint64 pid)
{
    // Read before the windows go, since activeWindow() finds the pid through that list.
    const bool wasActive = activeWindow().pid == pid && m_active != 0;
    m_windows.removeIf([pid](const ClientWindow &w) { return w.pid == pid; });
    Q_EMIT clientListChanged();
    if (wasActive)
        setActiveWindow(0);
    endProcess(pid);
}

void FakeApplicationSource::setActiveWindow(quint32 window)
{
    m_active = window;
    Q_EMIT activeWindowChanged();
}

void FakeApplicationSource::endProcess(qint64 pid)
{
    // Only a watched process is announced, and removing it prevents a second signal.
    if (m_watched.remove(pid))
        Q_EMIT processEnded(pid);
}

} // namespace qova::testing
