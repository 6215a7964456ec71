/*
 * Presents a list of rule maps as a three-column table and packs rules into drag and clipboard
 * payloads. A new list comes in through setRules, which compares it with the one shown and
 * announces only the difference to the view. A drag starts in mimeData, which records this table
 * as the source; dropMimeData checks that record to decide between its own row numbers and copies
 * of foreign rules. A drop does not touch m_rules itself: it calls dropRows or dropRules, and the
 * owner is expected to change its list and hand it back through setRules.
 */
#include "ClipboardRules.h"

#include <PropertyList.h>

#include <QMimeData>
#include <algorithm>

namespace {

const QString kRuleSearch = QStringLiteral("Search");
const QString kRuleReplace = QStringLiteral("Replace");
const QString kRuleCase = QStringLiteral("Case");

// The table a drag now in flight came from.
const ClipboardRules *s_dragSource = nullptr;

} // namespace

ClipboardRules::ClipboardRules(const QStringList &columnTitles, const QStringList &yesNo, QObject *parent)
    : QAbstractTableModel(parent)
    , m_titles(columnTitles)
    , m_yesNo(yesNo)
{
}

QVariantMap ClipboardRules::newRule()
{
    return {{kRuleSearch, QString()}, {kRuleReplace, QString()}, {kRuleCase, true}};
}

// The key is looked for first because toBool() on a missing value would give false, while a rule
// without the key counts as case sensitive.
bool ClipboardRules::caseSensitive(const QVariantMap &rule)
{
    return !rule.contains(kRuleCase) || rule.value(kRuleCase).toBool();
}

// Strips the equal rows at both ends, overwrites the middle rows that both lists have, then
// removes or inserts the rest. From [A, B, C, D] to [A, X, D] the prefix is 1 and the suffix 1, so
// the middles are 2 and 1 rows long: row 1 is overwritten, row 2 is removed and the answer is [1].
QList<int> ClipboardRules::setRules(const QVariantList &rules)
{
    const qsizetype oldCount = m_rules.size();
    const qsizetype newCount = rules.size();
    qsizetype prefix = 0;
    while (prefix < oldCount && prefix < newCount && m_rules.at(prefix) == rules.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    // The suffix may not reach into the prefix, or a repeated rule would be counted twice. From
    // [A, A] to [A, A, A] the prefix is 2 and the suffix 0, so row 2 is the one inserted, wherever
    // the owner put its copy.
    while (suffix < oldCount - prefix && suffix < newCount - prefix
        && m_rules.at(oldCount - 1 - suffix) == rules.at(newCount - 1 - suffix))
        ++suffix;
    const qsizetype oldMiddle = oldCount - prefix - suffix;
    const qsizetype newMiddle = newCount - prefix - suffix;
    const qsizetype common = std::min(oldMiddle, newMiddle);
    QList<int> touched;
    for (qsizetype i = 0; i < common; ++i) {
        m_rules[prefix + i] = rules.at(prefix + i);
        touched << int(prefix + i);
    }
    if (common > 0)
        Q_EMIT dataChanged(index(int(prefix), 0), index(int(prefix + common - 1), 2));
    if (oldMiddle > common) {
        // The last row given to beginRemoveRows and beginInsertRows is inclusive, and m_rules may
        // change size only between the begin and end calls, or the view's selection and indexes go
        // out of step.
        beginRemoveRows({}, int(prefix + common), int(prefix + oldMiddle - 1));
        m_rules.remove(prefix + common, oldMiddle - common);
        endRemoveRows();
    } else if (newMiddle > common) {
        beginInsertRows({}, int(prefix + common), int(prefix + newMiddle - 1));
        for (qsizetype i = common; i < newMiddle; ++i)
            m_rules.insert(prefix + i, rules.at(prefix + i));
        endInsertRows();
        for (qsizetype i = common; i < newMiddle; ++i)
            touched << int(prefix + i);
    }
    return touched;
}

QByteArray ClipboardRules::rulePayload(const QVariantList &rules)
{
    return qova::PropertyList::toData(QVariantMap {{QStringLiteral("RuleDictionary"), rules}});
}

// A payload whose root is no map, or that lacks the key, gives an empty list. Entries that are not
// maps are dropped one by one and the others kept.
QVariantList ClipboardRules::rulesOfPayload(const QByteArray &payload)
{
    const QVariantList rules
        = qova::PropertyList::fromData(payload).toMap().value(QStringLiteral("RuleDictionary")).toList();
    QVariantList valid;
    for (const QVariant &rule : rules) {
        if (rule.typeId() == QMetaType::QVariantMap)
            valid << rule;
    }
    return valid;
}

int ClipboardRules::rowCount(const QModelIndex &parent) const
{
    // A row has no children, which keeps the table flat.
    return parent.isValid() ? 0 : int(m_rules.size());
}

int ClipboardRules::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant ClipboardRules::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rules.size()
        || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    const QVariantMap rule = m_rules.at(index.row()).toMap();
    switch (index.column()) {
    case 0:
        return rule.value(kRuleSearch).toString();
    case 1:
        return rule.value(kRuleReplace).toString();
    default:
        return caseSensitive(rule) ? m_yesNo.value(0) : m_yesNo.value(1);
    }
}

QVariant ClipboardRules::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_titles.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ClipboardRules::flags(const QModelIndex &index) const
{
    // Rules are edited in the fields under the table, never in its cells.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
}

QStringList ClipboardRules::mimeTypes() const
{
    return {QString::fromLatin1(kRuleIndexFormat), QString::fromLatin1(kRuleFormat)};
}

QMimeData *ClipboardRules::mimeData(const QModelIndexList &indexes) const
{
    QList<int> rows;
    for (const QModelIndex &index : indexes) {
        // A selected row brings one index for each of its cells, so its number is taken once.
        if (index.isValid() && !rows.contains(index.row()))
            rows << index.row();
    }
    // Indexes come in selection order; sorting makes both payloads follow the table from top to
    // bottom.
    std::sort(rows.begin(), rows.end());
    QVariantList rowList;
    QVariantList rules;
    for (const int row : std::as_const(rows)) {
        rowList << row;
        rules << m_rules.at(row);
    }
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kRuleIndexFormat),
        qova::PropertyList::toData(QVariantMap {{QStringLiteral("RuleIndex"), rowList}}));
    mime->setData(QString::fromLatin1(kRuleFormat), rulePayload(rules));
    // Kept only to be compared with this in dropMimeData; it is never dereferenced.
    s_dragSource = this;
    return mime;
}

Qt::DropActions ClipboardRules::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions ClipboardRules::supportedDragActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

bool ClipboardRules::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &) const
{
    return data
        && (data->hasFormat(QString::fromLatin1(kRuleIndexFormat))
            || data->hasFormat(QString::fromLatin1(kRuleFormat)));
}

bool ClipboardRules::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int, const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, 0, parent))
        return false;
    // A drop onto a row goes above it; below the last row, at the end.
    int at = row >= 0 ? row : (parent.isValid() ? parent.row() : int(m_rules.size()));
    at = std::clamp(at, 0, int(m_rules.size()));
    // Row numbers count only if the drag began in this very table; otherwise they would point at
    // unrelated rules.
    const bool fromHere = s_dragSource == this && data->hasFormat(QString::fromLatin1(kRuleIndexFormat));
    // Forgotten before the callbacks run, so that a later drop needs a new mimeData call to count
    // as this table's own.
    s_dragSource = nullptr;
    if (fromHere) {
        QList<int> rows;
        const QVariantList list = qova::PropertyList::fromData(data->data(QString::fromLatin1(kRuleIndexFormat)))
                                      .toMap()
                                      .value(QStringLiteral("RuleIndex"))
                                      .toList();
        for (const QVariant &v : list) {
            const int r = v.toInt();
            // Numbers outside the table and repeated ones are dropped, so dropRows gets rows that
            // exist, each once and, after the sort, ascending. The target row still counts the
            // rows about to move.
            if (r >= 0 && r < m_rules.size() && !rows.contains(r))
                rows << r;
        }
        std::sort(rows.begin(), rows.end());
        if (!rows.isEmpty() && dropRows)
            dropRows(rows, at, action == Qt::CopyAction);
    } else {
        // Another action's rows: its rules are copied, its row numbers mean nothing here.
        const QVariantList rules = rulesOfPayload(data->data(QString::fromLatin1(kRuleFormat)));
        if (!rules.isEmpty() && dropRules)
            dropRules(rules, at);
    }
    // The rows are in place already: the view removes nothing itself.
    return false;
}
