#include "QVActionThreads.h"

#include <QVMainThreadRelease.h>

#include <thread>

QVActionThreads &QVActionThreads::shared()
{
    // Never destroyed: idle workers may still wait on it while the process exits.
    static QVActionThreads *threads = new QVActionThreads;
    return *threads;
}

void QVActionThreads::start(std::function<void()> work)
{
    std::unique_lock lock(m_mutex);
    m_queue.push_back(std::move(work));
    // Only an idle thread that nothing else was handed yet may take it.
    if (m_idle >= int(m_queue.size())) {
        m_workReady.notify_one();
        return;
    }
    ++m_threads;
    try {
        std::thread([this] { workerLoop(); }).detach();
    } catch (...) {
        --m_threads;
        m_queue.pop_back();
        throw;
    }
}

void QVActionThreads::workerLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        const bool got = m_workReady.wait_for(lock, kIdleLimit, [this] { return !m_queue.empty(); });
        --m_idle;
        if (!got) {
            --m_threads;
            return;
        }
        std::function<void()> work = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        work();
        // What the work held (its action, its runner and through it the shortcut) goes before the
        // thread waits again, and goes on the main thread: those objects hold Qt objects.
        qova::releaseOnMainThread(std::move(work));
        work = nullptr;
        lock.lock();
    }
}

int QVActionThreads::threadCount() const
{
    std::lock_guard lock(m_mutex);
    return m_threads;
}
