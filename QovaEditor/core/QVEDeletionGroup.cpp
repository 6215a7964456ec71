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

bool QVEDeletionGroup::takeDeleted(
    qova::UndoManager *store, const QList<quint32> &ids, const QVariantList &dictionaries, Restore restore)
{
    if (!g_open || store == g_open->m_owner || dictionaries.isEmpty())
        return false;
    auto taken = std::find_if(
        g_open->m_taken.begin(), g_open->m_taken.end(), [store](const Taken &t) { return t.store == store; });
    if (taken == g_open->m_taken.end()) {
        g_open->m_taken.push_back({store, std::move(restore), {}});
        taken = std::prev(g_open->m_taken.end());
    }
    for (qsizetype i = 0; i < dictionaries.size() && i < ids.size(); ++i)
        taken->objects.emplace_back(ids.at(i), dictionaries.at(i));
    return true;
}

std::function<void()> QVEDeletionGroup::restoreOperation() const
{
    if (m_taken.empty())
        return {};
    // Stores in the order they gave objects up: what a deleted object used went before it.
    std::vector<std::pair<qova::UndoManager *, std::pair<Restore, QVariantList>>> stores;
    for (const Taken &taken : m_taken) {
        auto objects = taken.objects;
        std::stable_sort(
            objects.begin(), objects.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QVariantList dictionaries;
        dictionaries.reserve(qsizetype(objects.size()));
        for (const auto &object : objects)
            dictionaries.append(object.second);
        stores.push_back({taken.store, {taken.restore, dictionaries}});
    }
    return [stores] {
        for (const auto &[store, what] : stores) {
            store->disableUndoRegistration();
            what.first(what.second);
            store->enableUndoRegistration();
        }
    };
}
