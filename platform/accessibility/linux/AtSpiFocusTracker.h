#pragma once

#include "FocusTracker.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

namespace qova {

/// The focus as the accessibility bus reports it: the tracker asks the session bus for the
/// accessibility bus (org.a11y.Bus), registers for the "object:state-changed:focused" events
/// with its registry, keeps the last element that gained the focus, and asks that element for
/// its screen extents (org.a11y.atspi.Component) when asked. Applications publish their
/// elements only while the desktop's accessibility is on.
class AtSpiFocusTracker : public QObject, public FocusTracker
{
    Q_OBJECT

public:
    /// Connects to the accessibility bus when the session runs one (the answer comes through the
    /// event loop); without one it answers nothing.
    AtSpiFocusTracker();
    ~AtSpiFocusTracker() override;

    bool isConnected() const { return m_connected; }
    std::optional<QRect> focusedElementRect() override;
    qint64 focusedElementPid() override;
    /// Milliseconds a question to the focused application may take.
    void setReplyTimeout(int milliseconds) { m_timeout = milliseconds; }

private Q_SLOTS:
    void stateChanged(const QDBusMessage &message);

private:
    void connectTo(const QString &address);

    QString m_connectionName;
    QDBusConnection m_bus;
    bool m_connected = false;
    QString m_focusedService;
    QString m_focusedPath;
    int m_timeout = 150;
};

} // namespace qova
