/*
 * Lets a list take drops of its own pasteboard type. Each drop is resolved to a row, then either
 * moves the list's own rows through moveDroppedRows() or decodes the entries and inserts them
 * through addEntries().
 */
#include "QVEDragList.h"

QVEDragList::QVEDragList(const QString &pasteboardType, const QString &pasteboardKey, const Keys &keys,
    const Titles &titles, QObject *parent)
    : QVEEditingList(keys, titles, parent)
{
    setPasteboard(pasteboardType, pasteboardKey);
}

Qt::ItemFlags QVEDragList::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // Cells are never edited in place: a click switches an entry or opens its panel.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList QVEDragList::mimeTypes() const
{
    return {pasteboardType()};
}

bool QVEDragList::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &) const
{
    return data && data->hasFormat(pasteboardType());
}

bool QVEDragList::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int, const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, 0, parent))
        return false;
    const int dropRow = dropRowOf(row, parent);
    if (isOwnMove(data, action))
        return moveDroppedRows(dropRow);
    const auto entries = entriesFromMimeData(data);
    if (!entries || entries->isEmpty())
        return false;
    // The copies take consecutive rows: two entries dropped at row 3 go to rows 3 and 4.
    QList<int> rows;
    for (int i = 0; i < entries->size(); ++i)
        rows << dropRow + i;
    addEntries(*entries, false, rows, dropRow);
    // Must follow addEntries(), which sets its own title for the step; this one replaces it.
    setUndoTitle(copyTitle(int(entries->size())));
    return true;
}
