/*
 * Runs delayed tasks on single-shot Qt timers. A table maps each handle to its timer; the entry
 * leaves it when the timer fires or the task is cancelled, whichever comes first.
 */
#include "QVLauncherScheduler.h"

#include <QHash>
#include <QPointer>
#include <QTimer>

QVLauncherScheduler::~QVLauncherScheduler() = default;

QDateTime QVLauncherScheduler::currentDateTime() const
{
    return QDateTime::currentDateTime();
}

struct QVQtScheduler::Private
{
    Handle next = 1;
    QHash<Handle, QPointer<QTimer>> timers;
};

QVQtScheduler::QVQtScheduler()
    : d(new Private)
{
}

QVQtScheduler::~QVQtScheduler()
{
    for (const QPointer<QTimer> &timer : std::as_const(d->timers))
        delete timer.data();
    delete d;
}

QVLauncherScheduler::Handle QVQtScheduler::schedule(int msec, std::function<void()> task)
{
    const Handle handle = d->next++;
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, handle, task = std::move(task)] {
        // The entry goes before the task runs, so a cancel from inside the task finds nothing. The
        // timer is still emitting here, hence deleteLater.
        if (QPointer<QTimer> fired = d->timers.take(handle))
            fired->deleteLater();
        task();
    });
    d->timers.insert(handle, timer);
    timer->start(std::max(0, msec));
    return handle;
}

void QVQtScheduler::cancel(Handle handle)
{
    if (QPointer<QTimer> timer = d->timers.take(handle)) {
        timer->stop();
        timer->deleteLater();
    }
}
