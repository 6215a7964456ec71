#include "ContextRulesList.h"

#include "QVERuleEditor.h"

#include <QVEStrings.h>

#include <QApplication>
#include <QIcon>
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
    : QVEDragList(
        kPasteboardType, kPasteboardKey, {QString(), QStringLiteral("ruleactive"), QString()}, ruleTitles(), parent)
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

QString ContextRulesList::copyTitle(int count) const
{
    return QVEStrings::format(
        QStringLiteral("AnnulerCopierRegles"), QStringLiteral("Copy %1 Rules"), {QString::number(count)});
}
