#pragma once

#include <QAbstractTableModel>
#include <QVariantList>

#include <functional>

/// The replacement rules of a replace action as the rows of its table: search, replace and
/// whether case counts ("Case", YES when missing). A new list reaches the view as the rows that
/// differ (removed, inserted, changed), never as a reset. Rows are dragged as "RuleIndex" (the
/// row numbers, read only by this table) together with "Rule" (the rules themselves, which a
/// drop on another action's table copies).
class ClipboardRules : public QAbstractTableModel
{
public:
    static constexpr const char *kRuleFormat = "Rule";
    static constexpr const char *kRuleIndexFormat = "RuleIndex";

    /// columnTitles: search, replace, case; yesNo: the case column's texts.
    ClipboardRules(const QStringList &columnTitles, const QStringList &yesNo, QObject *parent);

    QVariantList rules() const { return m_rules; }
    /// Shows a new list; answers the rows that changed or came in (empty when only rows went).
    QList<int> setRules(const QVariantList &rules);

    static QVariantMap newRule();
    static bool caseSensitive(const QVariantMap &rule);
    /// The "Rule" payload of rules, and the rules of one (empty when it holds none).
    static QByteArray rulePayload(const QVariantList &rules);
    static QVariantList rulesOfPayload(const QByteArray &payload);

    /// Called when rows are dropped: the rows of this table (moved, or copied with copy) at row,
    /// or rules copied from another table.
    std::function<void(const QList<int> &rows, int row, bool copy)> dropRows;
    std::function<void(const QVariantList &rules, int row)> dropRules;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    bool canDropMimeData(
        const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) const override;
    bool dropMimeData(
        const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) override;

private:
    QVariantList m_rules;
    QStringList m_titles;
    QStringList m_yesNo;
};
