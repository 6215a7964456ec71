#pragma once

#include <QModelIndex>
#include <QStringList>
#include <Qt>

class QAbstractItemView;
class QEvent;
class QMimeData;

/// Where a drag over a view points: the row under it, on the row itself or between rows (its
/// upper or lower edge, as the item views draw it), or beyond the last row (row = the row count,
/// no index).
struct QVEDropPlace
{
    QModelIndex index;
    int row = 0;
    bool onRow = false;
};

/// A view of ours that takes drops: the drag events of its viewport go through handleDragEvent(),
/// which asks validate() at every move and accept() at the drop. The operation of the drag's
/// source is read at each move and the drop keeps the last one: what the pointer showed is what
/// the drop does, though the keys are let go as it arrives.
class QVEDropTarget
{
public:
    virtual ~QVEDropTarget();

    static QVEDropPlace dropPlace(const QAbstractItemView *view, const QPoint &at);

protected:
    virtual Qt::DropAction validateDropAt(const QMimeData *data, const QVEDropPlace &place, Qt::DropAction source) = 0;
    virtual bool acceptDropAt(const QMimeData *data, const QVEDropPlace &place, Qt::DropAction operation) = 0;
    /// The formats the view takes at all (a drag entering with one of them is followed).
    virtual QStringList acceptedTypes() const = 0;

    /// True when the event was a drag event of the view's viewport, handled.
    bool handleDragEvent(const QAbstractItemView *view, QEvent *event);

private:
    Qt::DropAction m_sourceOperation = Qt::IgnoreAction;
};
