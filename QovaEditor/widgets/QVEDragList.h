#pragma once

#include "QVEEditingList.h"

#include <QMimeData>

/// An editing list whose entries stand for themselves (rules, interface items) and travel by
/// drag and by the pasteboard as one property-list dictionary {key: [entries]} under one
/// pasteboard type. A drag within the list moves its rows; a drop from elsewhere (another window
/// of the same kind) copies the entries, as one undoable step titled by copyTitle().
class QVEDragList : public QVEEditingList
{
    Q_OBJECT

public:
    QVEDragList(const QString &pasteboardType, const QString &pasteboardKey, const Keys &keys, const Titles &titles,
        QObject *parent = nullptr);

    QString pasteboardType() const { return m_type; }
    QString pasteboardKey() const { return m_key; }

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(
        const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) const override;
    bool dropMimeData(
        const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) override;

    /// The entries of the rows, in the given order (rows out of range are left out).
    QVariantList entriesAt(const QList<int> &rows) const;
    /// The rows of the last drag that started in this list.
    const QList<int> &draggedRows() const { return m_dragged; }

    /// The entries as pasteboard data of this list's type.
    QMimeData *mimeDataWithEntries(const QVariantList &entries) const;
    /// The entries a pasteboard holds in this list's type; nullopt (and a log line) when it holds
    /// none or damaged data. Elements that are not dictionaries are left out.
    std::optional<QVariantList> entriesFromMimeData(const QMimeData *data) const;

protected:
    /// The undo title of a drop that copies count entries.
    virtual QString copyTitle(int count) const = 0;

private:
    QString m_type;
    QString m_key;
    mutable QList<int> m_dragged;
};
