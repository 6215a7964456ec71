#pragma once

#include "QVEEditingList.h"

#include <QMimeData>

/// An editing list whose entries stand for themselves (rules, interface items) and travel by
/// drag and by the pasteboard under one pasteboard type (QVEEditingList). A drag within the list
/// moves its rows; a drop from elsewhere (another window of the same kind) copies the entries, as
/// one undoable step titled by copyTitle().
class QVEDragList : public QVEEditingList
{
    Q_OBJECT

public:
    QVEDragList(const QString &pasteboardType, const QString &pasteboardKey, const Keys &keys, const Titles &titles,
        QObject *parent = nullptr);

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    bool canDropMimeData(
        const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) const override;
    bool dropMimeData(
        const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) override;

protected:
    /// The undo title of a drop that copies count entries.
    virtual QString copyTitle(int count) const = 0;
};
