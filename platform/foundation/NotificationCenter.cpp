#include "NotificationCenter.h"

#include <algorithm>

namespace qova {

struct NotificationCenter::Entry
{
    quint64 id = 0;
    QString name;
    const void *owner = nullptr;
    Callback callback;
    // Both guarded by the centre's mutex.
    bool removed = false;
    int activeCalls = 0;
};

namespace {

// How many callbacks (of any centre) the current thread is inside. A removal made from inside a
// callback must not wait for other threads: they might be waiting for this one.
thread_local int t_callbackDepth = 0;

} // namespace

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter() = default;

NotificationCenter &NotificationCenter::defaultCenter()
{
    // Never destroyed: observers in other singletons may still remove themselves at exit.
    static NotificationCenter *center = new NotificationCenter;
    return *center;
}

ObserverToken NotificationCenter::addObserver(const QString &name, Callback callback, const void *owner)
{
    if (!callback)
        return {};
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->owner = owner;
    entry->callback = std::move(callback);
    std::lock_guard lock(m_mutex);
    entry->id = m_nextId++;
    m_byName[name].push_back(entry);
    m_byId.insert(entry->id, entry);
    return ObserverToken(entry->id);
}

void NotificationCenter::detachLocked(const std::shared_ptr<Entry> &entry)
{
    entry->removed = true;
    m_byId.remove(entry->id);
    auto it = m_byName.find(entry->name);
    if (it == m_byName.end())
        return;
    auto &list = it.value();
    list.erase(std::remove(list.begin(), list.end(), entry), list.end());
    if (list.empty())
        m_byName.erase(it);
}

void NotificationCenter::waitForOtherThreads(
    std::unique_lock<std::mutex> &lock, const std::vector<std::shared_ptr<Entry>> &removed)
{
    if (t_callbackDepth > 0 || removed.empty())
        return;
    // Outside any callback, none of the running calls can be on this thread.
    m_callsDone.wait(lock,
        [&] { return std::all_of(removed.begin(), removed.end(), [](const auto &e) { return e->activeCalls == 0; }); });
}

void NotificationCenter::removeObserver(ObserverToken token)
{
    if (!token.isValid())
        return;
    std::unique_lock lock(m_mutex);
    const std::shared_ptr<Entry> entry = m_byId.value(token.id());
    if (!entry)
        return;
    detachLocked(entry);
    waitForOtherThreads(lock, {entry});
}

void NotificationCenter::removeObserver(const void *owner)
{
    if (!owner)
        return;
    std::unique_lock lock(m_mutex);
    std::vector<std::shared_ptr<Entry>> removed;
    for (const auto &entry : std::as_const(m_byId)) {
        if (entry->owner == owner)
            removed.push_back(entry);
    }
    for (const auto &entry : removed)
        detachLocked(entry);
    waitForOtherThreads(lock, removed);
}

void NotificationCenter::post(const QString &name, const QVariantMap &userInfo)
{
    std::vector<std::shared_ptr<Entry>> snapshot;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_byName.constFind(name);
        if (it == m_byName.cend())
            return;
        snapshot = it.value();
    }

    // Ends one call even when the callback throws, so that removers never wait forever.
    struct CallScope
    {
        NotificationCenter *center;
        Entry *entry;
        ~CallScope()
        {
            --t_callbackDepth;
            std::lock_guard lock(center->m_mutex);
            if (--entry->activeCalls == 0)
                center->m_callsDone.notify_all();
        }
    };

    for (const auto &entry : snapshot) {
        {
            std::lock_guard lock(m_mutex);
            if (entry->removed)
                continue;
            ++entry->activeCalls;
        }
        ++t_callbackDepth;
        CallScope scope {this, entry.get()};
        entry->callback(name, userInfo);
    }
}

int NotificationCenter::observerCount(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_byName.constFind(name);
    return it == m_byName.cend() ? 0 : int(it.value().size());
}

} // namespace qova
