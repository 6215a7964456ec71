#pragma once

#include "ApplicationSource.h"

#include <QSet>

namespace qova::testing {

/// A desktop for tests, driven by hand: windows are listed and made active as a window manager
/// would, processes end on request, and activation requests are recorded. Each change is
/// signalled at once, so a watcher over this source announces it before the call returns.
/// Pair it with a FakeProcessTable that knows the processes' executables.
class FakeApplicationSource : public ApplicationSource
{
    Q_OBJECT

public:
    using ApplicationSource::ApplicationSource;

    bool open(QString *error) override;
    QList<ClientWindow> clientWindows() override { return m_windows; }
    ClientWindow activeWindow() override;
    bool requestActivation(quint32 window, quint32 currentWindow) override;
    bool watchProcess(qint64 pid) override;

    /// open() fails with that reason from now on.
    void setUnavailable(const QString &reason) { m_unavailable = reason; }

    /// Lists a new window of the process and returns its number.
    quint32 addWindow(qint64 pid);
    /// Drops a window from the list (and from the front when it was there: no window is active).
    void removeWindow(quint32 window);
    /// Drops every window of the process, and ends it when it was being watched.
    void quitProcess(qint64 pid);
    /// Makes a window active (0: none).
    void setActiveWindow(quint32 window);
    /// Ends a process: signalled when watchProcess() was asked for it.
    void endProcess(qint64 pid);

    struct Activation
    {
        quint32 window = 0;
        quint32 currentWindow = 0;
    };
    QList<Activation> activationRequests() const { return m_activations; }
    /// When set, an activation request makes the window active, as a window manager would.
    void setFollowsActivationRequests(bool follow) { m_follow = follow; }

private:
    QList<ClientWindow> m_windows;
    quint32 m_active = 0;
    quint32 m_nextWindow = 0x400001;
    QSet<qint64> m_watched;
    QList<Activation> m_activations;
    QString m_unavailable;
    bool m_follow = false;
};

} // namespace qova::testing
