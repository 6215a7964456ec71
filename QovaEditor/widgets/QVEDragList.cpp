#include "QVEDragList.h"

#include "QVERowMove.h"
#include "QVEWidgetsLog.h"

#include <PropertyList.h>

#include <algorithm>

QVEDragList::QVEDragList(const QString &pasteboardType, const QString &pasteboardKey, const Keys &keys,
    const Titles &titles, QObject *parent)
    : QVEEditingList(keys, titles, parent)
    , m_type(pasteboardType)
    , m_key(pasteboardKey)
{
}

Qt::ItemFlags QVEDragList::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // Cells are never edited in place: a click switches an entry or opens its panel.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

Qt::DropActions QVEDragList::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions QVEDragList::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

QStringList QVEDragList::mimeTypes() const
{
    return {m_type};
}

QVariantList QVEDragList::entriesAt(const QList<int> &rows) const
{
    QVariantList entries;
    for (int row : rows) {
        if (row >= 0 && row < count())
            entries << referenceAt(row);
    }
    return entries;
}

QMimeData *QVEDragList::mimeDataWithEntries(const QVariantList &entries) const
{
    auto *data = new QMimeData;
    data->setData(m_type, qova::PropertyList::toData(QVariantMap {{m_key, entries}}));
    return data;
}

std::optional<QVariantList> QVEDragList::entriesFromMimeData(const QMimeData *data) const
{
    if (!data || !data->hasFormat(m_type))
        return std::nullopt;
    QString error;
    const QVariant plist = qova::PropertyList::fromData(data->data(m_type), &error);
    const QVariant array = plist.toMap().value(m_key);
    if (plist.typeId() != QMetaType::QVariantMap || array.typeId() != QMetaType::QVariantList) {
        qCWarning(lcEditorWidgets, "QVEDragList: %s data holds no array \"%s\" %s", qPrintable(m_type),
            qPrintable(m_key), qPrintable(error));
        return std::nullopt;
    }
    QVariantList entries;
    for (const QVariant &element : array.toList()) {
        if (element.typeId() == QMetaType::QVariantMap)
            entries.append(element);
        else
            qCWarning(lcEditorWidgets, "QVEDragList: an element of %s that is not a dictionary is left out",
                qPrintable(m_type));
    }
    return entries;
}

QMimeData *QVEDragList::mimeData(const QModelIndexList &indexes) const
{
    QList<int> rows;
    for (const QModelIndex &index : indexes) {
        if (index.isValid() && !rows.contains(index.row()))
            rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    m_dragged = rows;
    auto *data = mimeDataWithEntries(entriesAt(rows));
    // The source is told by the data: a drop in the same list moves.
    data->setProperty("qova.list.source", QVariant::fromValue(static_cast<const void *>(this)));
    return data;
}

bool QVEDragList::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &) const
{
    return data && data->hasFormat(m_type);
}

bool QVEDragList::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int, const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, 0, parent))
        return false;
    // A drop on a row goes above it; an empty list or no row takes the top.
    if (row < 0)
        row = parent.isValid() ? parent.row() : count();
    if (count() == 0 || row < 0)
        row = 0;
    const bool fromHere = data->property("qova.list.source").value<const void *>() == this;
    if (fromHere && action == Qt::MoveAction) {
        moveEntries(QVERowMove::dropAbove(m_dragged, row));
        // The view must not remove the dragged rows again.
        return false;
    }
    const auto entries = entriesFromMimeData(data);
    if (!entries || entries->isEmpty())
        return false;
    QList<int> rows;
    for (int i = 0; i < entries->size(); ++i)
        rows << row + i;
    addEntries(*entries, false, rows, row);
    setUndoTitle(copyTitle(int(entries->size())));
    return true;
}
