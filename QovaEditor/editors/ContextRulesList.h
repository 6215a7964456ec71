#pragma once

#include "QVEDragList.h"

/// The rules of a context in its editing window: one array of rule dictionaries (each rule
/// stands for itself), shown as the active switch and the rule's label. Steps are titled with
/// the number of rules, and rules travel as "QVRulePboardType" ({"QVRuleDicts": [rules]}).
class ContextRulesList : public QVEDragList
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

    /// The rules of the rows, in the given order.
    QVariantList rulesAt(const QList<int> &rows) const { return entriesAt(rows); }

protected:
    QString nameOfObject(const std::shared_ptr<void> &object, const QVariantMap &reference) const override;
    QString copyTitle(int count) const override;
};
