#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qova {

/// Identifies one observation made with NotificationCenter::addObserver. A default-made
/// token is invalid and removing it does nothing.
class ObserverToken
{
public:
    ObserverToken() = default;
    bool isValid() const { return m_id != 0; }
    quint64 id() const { return m_id; }
    friend bool operator==(ObserverToken a, ObserverToken b) { return a.m_id == b.m_id; }

private:
    friend class NotificationCenter;
    explicit ObserverToken(quint64 id)
        : m_id(id)
    {
    }
    quint64 m_id = 0;
};

/// A local, in-process notification centre: named notifications with a userInfo map,
/// delivered synchronously on the posting thread.
///
/// Delivery: post() calls, in registration order, every observer that was registered for the
/// name when post() began and that has not been removed by the time its turn comes. Observers
/// added during a post do not receive that post.
///
/// Threads: every member may be called from any thread, and from inside a callback (a callback
/// may post, add observers, remove itself or others). No lock of the centre is held while a
/// callback runs.
///
/// Removal guarantee: once removeObserver() returns, the removed callback is never started
/// again, by any thread. In addition, when removeObserver() is called outside any callback of
/// this centre, it waits for calls of the removed callbacks that are running on other threads,
/// so the caller may free what the callback uses as soon as it returns (typical: an owner that
/// removes its observations in its destructor). Called from inside a callback it does not wait
/// for other threads (two callbacks removing each other would otherwise wait forever); a call
/// on the removing thread itself (an observer removing itself) simply runs to its end.
class NotificationCenter
{
public:
    using Callback = std::function<void(const QString &name, const QVariantMap &userInfo)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    /// The process-wide centre, created on first use, never destroyed.
    static NotificationCenter &defaultCenter();

    /// Observes the notifications named name. owner, when given, groups observations so that
    /// removeObserver(owner) ends them all; it is only compared, never dereferenced. An empty
    /// callback registers nothing and gives an invalid token.
    ObserverToken addObserver(const QString &name, Callback callback, const void *owner = nullptr);
    /// Ends one observation. Unknown or already removed tokens are ignored.
    void removeObserver(ObserverToken token);
    /// Ends every observation registered with this owner. A null owner removes nothing.
    void removeObserver(const void *owner);

    /// Delivers the notification to its observers before returning.
    void post(const QString &name, const QVariantMap &userInfo = {});

    /// Number of live observations of a name (for diagnostics and tests).
    int observerCount(const QString &name) const;

private:
    struct Entry;
    void detachLocked(const std::shared_ptr<Entry> &entry);
    void waitForOtherThreads(std::unique_lock<std::mutex> &lock, const std::vector<std::shared_ptr<Entry>> &removed);

    mutable std::mutex m_mutex;
    std::condition_variable m_callsDone;
    quint64 m_nextId = 1;
    QHash<QString, std::vector<std::shared_ptr<Entry>>> m_byName;
    QHash<quint64, std::shared_ptr<Entry>> m_byId;
};

} // namespace qova
