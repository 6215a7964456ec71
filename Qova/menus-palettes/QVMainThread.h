#pragma once

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QThread>

#include <functional>

/// Windows and tray items belong to the main thread. ensureMainThread() answers true on the
/// main thread; elsewhere it logs the call, queues it to the main thread and answers false (the
/// caller returns and the queued call does the work).
inline bool ensureMainThread(const QLoggingCategory &category, const char *what, std::function<void()> call)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return true;
    qCInfo(category, "%s called on another thread; handed to the main thread", what);
    QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
    return false;
}
