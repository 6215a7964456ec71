#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <memory>
#include <utility>

namespace qova {

/// Whether the calling thread is the application's main thread (true when there is no
/// application object: then no thread is special).
inline bool isMainThread()
{
    auto *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

/// Lets go of an object on the main thread. Objects that hold Qt objects (images, widgets,
/// pointers watched by the main thread) are destroyed where they were made: a worker thread that
/// may hold the last reference hands it over here instead of dropping it. On the main thread (or
/// without an application object) the reference is dropped at once.
template<typename T>
void releaseOnMainThread(T &&holder)
{
    auto *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        [[maybe_unused]] auto dropped = std::forward<T>(holder);
        return;
    }
    auto box = std::make_shared<std::decay_t<T>>(std::forward<T>(holder));
    QMetaObject::invokeMethod(
        app, [box] { *box = {}; }, Qt::QueuedConnection);
}

} // namespace qova
