#pragma once

#include "QVEEditingList.h"

/// The rules of a context in its editing window: one array of rule dictionaries (each rule
/// stands for itself), shown as the active switch and the rule's label. Steps are titled with
/// the number of rules, and rules travel as "QVRulePboardType" ({"QVRuleDicts": [rules]}).
class ContextRulesList : public QVEEditingList
{
    Q_OBJECT

public:
    static inline const QString kPasteboardType = QStringLiteral("QVRulePboardType");
    static inline const QString kPasteboardKey = QStringLiteral("QVRuleDicts");
    enum Column { ActiveColumn = 0, LabelColumn = 1 };

    explicit ContextRulesList(QObject *parent = nullptr);

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Drags within the table and from other context windows.
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(
        const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) const override;
    bool dropMimeData(
        const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) override;

    /// The rules of the rows, in the given order.
    QVariantList rulesAt(const QList<int> &rows) const;
    /// The rows of the last drag that started in this list.
    const QList<int> &draggedRows() const { return m_dragged; }

protected:
    QString nameOfObject(const std::shared_ptr<void> &object, const QVariantMap &reference) const override;

private:
    mutable QList<int> m_dragged;
    mutable bool m_dragging = false;
};
