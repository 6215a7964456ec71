#pragma once

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <utility>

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

/// Objects built from an object array away from the main thread, beside the store in use, until
/// the store is handed that very array and takes them in place of building them again. Objects
/// built from one reading of the files share a batch: a store takes objects that refer to
/// another store's only when that store took the same batch.
template<typename Object>
struct QVBuiltAside
{
    using List = QList<std::shared_ptr<Object>>;

    QVBuiltAside(QVariantList array, std::shared_ptr<const int> fromBatch)
        : source(std::move(array))
        , batch(std::move(fromBatch))
    {
        objects.reserve(source.size());
        index.reserve(source.size());
    }

    /// Built from this array: the same data, not merely equal values (the set keeps the array
    /// alive, so its data cannot be reused by another).
    bool builtFrom(const QVariantList &array) const
    {
        return source.size() == array.size() && source.constData() == array.constData();
    }
    void append(std::shared_ptr<Object> object)
    {
        objects.append(std::move(object));
        index.inserted(objects, objects.size() - 1);
    }
    std::shared_ptr<Object> find(quint32 id) const { return index.find(objects, id); }

    QVariantList source;
    std::shared_ptr<const int> batch;
    List objects;
    QVIDIndex<Object> index;
    /// Class names whose plug-in is missing, to tell the user once the objects are in.
    QStringList missingClasses;
};
