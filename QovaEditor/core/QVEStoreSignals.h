#pragma once

#include <QObject>

/// What a store tells a list about its rows, in store order: before and after an insertion or a
/// removal (first and last row, inclusive), a move of rows, a reordering of the whole store (a
/// sort), a reset (the store emptied or read again), and the change of one object by its ID.
/// Each store owns one; every change of its array of objects goes through the store's few
/// functions that emit these, so a model that follows them never needs to read everything again.
/// The update notifications (QVENotifications) go on as before, after these.
///
/// Main thread only; emitted synchronously.
class QVEStoreSignals : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved(int first, int last);
    /// After the rows inserted or removed by one change, however many runs of rows it took: for
    /// lists that show values of this store's objects in another store's rows.
    void rowsChanged();
    /// Rows first..last go before the row destination (of the order before the move), as
    /// QAbstractItemModel::beginMoveRows counts it.
    void rowsAboutToBeMoved(int first, int last, int destination);
    void rowsMoved(int first, int last, int destination);
    /// The same objects in another order.
    void aboutToBeReordered();
    void reordered();
    void aboutToBeReset();
    void reset();
    /// A value of the object with that ID changed (a setter, or a store command that changed it).
    void objectChanged(quint32 id);
};
