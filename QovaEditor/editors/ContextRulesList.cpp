#include "ContextRulesList.h"

#include "QVERuleEditor.h"

#include <QVEPasteboard.h>
#include <QVEStrings.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QIcon>
#include <QMimeData>
#include <QStyle>

namespace {

QVEEditingList::Titles ruleTitles()
{
    // Rules are named by their number, one or several.
    return {
        {QStringLiteral("AnnulerAjouterRegles"), QStringLiteral("Add %1 Rules")},
        {QStringLiteral("AnnulerAjouterRegles"), QStringLiteral("Add %1 Rules")},
        {QStringLiteral("AnnulerSupprimerRegles"), QStringLiteral("Delete %1 Rules")},
        {QStringLiteral("AnnulerSupprimerRegles"), QStringLiteral("Delete %1 Rules")},
        {QStringLiteral("AnnulerDeplacerRegles"), QStringLiteral("Move %1 Rules")},
        {QStringLiteral("AnnulerDeplacerRegles"), QStringLiteral("Move %1 Rules")},
    };
}

} // namespace

ContextRulesList::ContextRulesList(QObject *parent)
    : QVEEditingList({QString(), QStringLiteral("ruleactive"), QString()}, ruleTitles(), parent)
{
    setFormatter([](const QString &key, const QString &defaultFormat, const QStringList &arguments) {
        return QVEStrings::format(key, defaultFormat, arguments);
    });
}

QString ContextRulesList::nameOfObject(const std::shared_ptr<void> &, const QVariantMap &) const
{
    return QStringLiteral("1");
}

int ContextRulesList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ContextRulesList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const QVariantMap rule = referenceAt(index.row());
    if (index.column() == ActiveColumn) {
        if (role == Qt::CheckStateRole)
            return rule.value(QStringLiteral("ruleactive")).toBool() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::AccessibleTextRole)
            return tr("Active");
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return QVERuleEditor::labelOfRule(rule);
    case Qt::DecorationRole:
        return QApplication::style()->standardIcon(
            rule.value(QStringLiteral("ruletype")).toInt() == 0 ? QStyle::SP_MediaStop : QStyle::SP_DialogNoButton);
    default:
        return {};
    }
}

QVariant ContextRulesList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == ActiveColumn ? QVariant() : QVariant(tr("Rule"));
}

Qt::ItemFlags ContextRulesList::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // Cells are never edited in place: a click switches a rule or opens its panel.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

Qt::DropActions ContextRulesList::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions ContextRulesList::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

QStringList ContextRulesList::mimeTypes() const
{
    return {kPasteboardType};
}

QVariantList ContextRulesList::rulesAt(const QList<int> &rows) const
{
    QVariantList rules;
    for (int row : rows) {
        if (row >= 0 && row < count())
            rules << referenceAt(row);
    }
    return rules;
}

QMimeData *ContextRulesList::mimeData(const QModelIndexList &indexes) const
{
    QList<int> rows;
    for (const QModelIndex &index : indexes) {
        if (index.isValid() && !rows.contains(index.row()))
            rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    m_dragged = rows;
    auto *data = QVEPasteboard::mimeDataWithDictionaries(kPasteboardType, kPasteboardKey, rulesAt(rows));
    // The source is told by the data: a drop in the same list moves.
    data->setProperty("qova.rules.source", QVariant::fromValue(static_cast<const void *>(this)));
    return data;
}

bool ContextRulesList::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &) const
{
    return data && data->hasFormat(kPasteboardType);
}

bool ContextRulesList::dropMimeData(
    const QMimeData *data, Qt::DropAction action, int row, int, const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, 0, parent))
        return false;
    // A drop on a row goes above it; an empty list or no row takes the top.
    if (row < 0)
        row = parent.isValid() ? parent.row() : count();
    if (count() == 0 || row < 0)
        row = 0;
    const bool fromHere = data->property("qova.rules.source").value<const void *>() == this;
    if (fromHere && action == Qt::MoveAction) {
        moveEntries(QVERowMove::dropAbove(m_dragged, row));
        // The view must not remove the dragged rows again.
        return false;
    }
    const auto rules = QVEPasteboard::dictionariesFromMimeData(data, kPasteboardType, kPasteboardKey);
    if (!rules || rules->isEmpty())
        return false;
    QList<int> rows;
    for (int i = 0; i < rules->size(); ++i)
        rows << row + i;
    addEntries(*rules, false, rows, row);
    setUndoTitle(QVEStrings::format(
        QStringLiteral("AnnulerCopierRegles"), QStringLiteral("Copy %1 Rules"), {QString::number(rules->size())}));
    return true;
}
