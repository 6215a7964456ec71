#pragma once

#include <QHash>
#include <QObject>

class QSocketNotifier;

namespace qova {

/// Tells when processes end, through a process file descriptor each (pidfd), read by the event
/// loop: any process of this user, not only children, and without asking /proc again and again.
class ProcessExitWatcher : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~ProcessExitWatcher() override;

    /// False when the process has ended already or cannot be watched (the reason is logged).
    /// Watching a process twice signals once.
    bool watch(qint64 pid);

Q_SIGNALS:
    void ended(qint64 pid);

private:
    void finish(qint64 pid);

    struct Watch
    {
        int fd = -1;
        QSocketNotifier *notifier = nullptr;
    };
    QHash<qint64, Watch> m_watches;
};

} // namespace qova
