#pragma once

#include <QHash>
#include <QList>

#include <memory>

/// Where the first object of each ID sits in a store's list, so that finding an object by ID
/// costs the same in a store of ten objects as in one of ten thousand (shortcuts look up their
/// actions and launchers as they are read). The list stays the store's own: the index is told
/// of each insertion and of each clearing, under the store's own lock.
template<typename Object>
class QVIDIndex
{
public:
    using List = QList<std::shared_ptr<Object>>;

    void clear() { m_first.clear(); }
    /// Room for count objects, made at once rather than grown while a store reads its objects.
    void reserve(qsizetype count) { m_first.reserve(count); }

    /// The store has just inserted list[index].
    void inserted(const List &list, qsizetype index)
    {
        if (index == list.size() - 1) {
            const quint32 id = list.at(index)->IDValue();
            if (!m_first.contains(id))
                m_first.insert(id, index);
            return;
        }
        // Every later object moved one place: rare enough (the store reads in order) to redo.
        m_first.clear();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const quint32 id = list.at(i)->IDValue();
            if (!m_first.contains(id))
                m_first.insert(id, i);
        }
    }

    /// The first object of the list with that ID, or null.
    std::shared_ptr<Object> find(const List &list, quint32 id) const
    {
        const auto it = m_first.constFind(id);
        return it == m_first.cend() ? nullptr : list.at(*it);
    }

private:
    QHash<quint32, qsizetype> m_first;
};
