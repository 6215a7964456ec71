#include "QVEDeletionGroup.h"

#include "UndoManager.h"

#include <algorithm>
#include <iterator>

namespace {

QVEDeletionGroup *g_open = nullptr;

} // namespace

QVEDeletionGroup::QVEDeletionGroup(qova::UndoManager *owner)
    : m_owner(owner)
    , m_outer(g_open)
{
    if (!m_outer)
        g_open = this;
}

QVEDeletionGroup::~QVEDeletionGroup()
{
    if (g_open == this)
        g_open = nullptr;
}

bool QVEDeletionGroup::takeDeleted(qova::UndoManager *store, const QList<quint32> &ids,
    const QVariantList &dictionaries, const QList<int> &rows, Restore restore)
{
    if (!g_open || store == g_open->m_owner || dictionaries.isEmpty())
        return false;
    auto taken = std::find_if(
        g_open->m_taken.begin(), g_open->m_taken.end(), [store](const Taken &t) { return t.store == store; });
    if (taken == g_open->m_taken.end()) {
        g_open->m_taken.push_back({store, std::move(restore), {}});
        taken = std::prev(g_open->m_taken.end());
    }
    const qsizetype count = std::min({dictionaries.size(), ids.size(), rows.size()});
    taken->deletions.emplace_back(dictionaries.first(count), rows.first(count));
    return true;
}

std::function<void()> QVEDeletionGroup::restoreOperation() const
{
    if (m_taken.empty())
        return {};
    // Stores in the order they gave objects up: what a deleted object used went before it. In
    // each store the last deletion goes back first, so that the rows of the earlier ones count
    // the objects it gives back.
    return [taken = m_taken] {
        for (const Taken &store : taken) {
            store.store->disableUndoRegistration();
            for (auto it = store.deletions.crbegin(); it != store.deletions.crend(); ++it)
                store.restore(it->first, it->second);
            store.store->enableUndoRegistration();
        }
    };
}
