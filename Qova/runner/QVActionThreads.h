#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

/// The threads that shortcut and action runs run on. Each run gets a thread to itself, as if it
/// had been started for it, but threads are kept a while after their run and handed the next
/// one: starting a thread costs far more than an instant action, and on a busy machine a new
/// thread waits for its first turn behind every busy one, where a waiting thread that is woken
/// runs at once. A run that never ends keeps its thread; the next run gets another. Idle
/// threads end after kIdleLimit.
class QVActionThreads
{
public:
    static constexpr std::chrono::seconds kIdleLimit {10};

    static QVActionThreads &shared();

    /// Runs work on a thread of its own; throws std::system_error when no thread can be made.
    void start(std::function<void()> work);
    /// Threads alive now, busy or idle (tests).
    int threadCount() const;

private:
    QVActionThreads() = default;
    void workerLoop();

    mutable std::mutex m_mutex;
    std::condition_variable m_workReady;
    std::deque<std::function<void()>> m_queue;
    int m_threads = 0;
    int m_idle = 0;
};
