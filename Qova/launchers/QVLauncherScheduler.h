#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <functional>

/// Time for the launchers: the wait for a second key, the hand-back of an intercepted key,
/// repeats while a key is held. The engine uses QVQtScheduler (main-thread timers); tests give
/// a virtual clock so that key sequences play out exactly.
class QVLauncherScheduler
{
public:
    using Handle = quint64;

    virtual ~QVLauncherScheduler();
    /// Calls task once, on the main thread, after msec milliseconds. Never 0.
    virtual Handle schedule(int msec, std::function<void()> task) = 0;
    /// The task of handle will not run (nothing when it ran already or the handle is 0).
    virtual void cancel(Handle handle) = 0;
    /// The wall-clock time now, local; date launchers compute their dates from it.
    virtual QDateTime currentDateTime() const;
};

/// The engine's scheduler: single-shot QTimers on the thread that schedules (the main thread).
class QVQtScheduler : public QVLauncherScheduler
{
public:
    QVQtScheduler();
    ~QVQtScheduler() override;
    Handle schedule(int msec, std::function<void()> task) override;
    void cancel(Handle handle) override;

private:
    struct Private;
    Private *d;
};
