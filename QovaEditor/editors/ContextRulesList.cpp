/*
 * Presents a context's rules as a two-column table model, a checkbox for the active state and a
 * label with an icon. Storage, dragging and undo come from QVEDragList, which this class supplies
 * with the pasteboard format, the key of the active flag and the undo titles. Each cell is
 * computed from the rule's dictionary when the view asks for it.
 */
#include "ContextRulesList.h"

#include "LauncherEditorAlerts.h"

#include "QVERuleEditor.h"

#include <QVEImages.h>
#include <QVEStrings.h>

#include <QIcon>

namespace {

QVEEditingList::Titles ruleTitles()
{
    // Rules have no names: one rule is "the rule", several are counted.
    return {
        {QStringLiteral("AnnulerAjouterRegle"), QStringLiteral("Add Rule")},
        {QStringLiteral("AnnulerAjouterRegles"), QStringLiteral("Add %1 Rules")},
        {QStringLiteral("AnnulerSupprimerRegle"), QStringLiteral("Delete Rule")},
        {QStringLiteral("AnnulerSupprimerRegles"), QStringLiteral("Delete %1 Rules")},
        {QStringLiteral("AnnulerDeplacerRegle"), QStringLiteral("Move Rule")},
        {QStringLiteral("AnnulerDeplacerRegles"), QStringLiteral("Move %1 Rules")},
    };
}

} // namespace

ContextRulesList::ContextRulesList(QObject *parent)
    : QVEDragList(
        kPasteboardType, kPasteboardKey, {QString(), QStringLiteral("ruleactive"), QString()}, ruleTitles(), parent)
{
    // The base list builds its titles through this function, so they are looked up as translated
    // strings with the English text as fallback.
    setFormatter([](const QString &key, const QString &defaultFormat, const QStringList &arguments) {
        return QVEStrings::format(key, defaultFormat, arguments);
    });
}

// Both arguments are ignored: rules have no names, so each one gets the same fixed text.
QString ContextRulesList::nameOfObject(const std::shared_ptr<void> &, const QVariantMap &) const
{
    return QStringLiteral("1");
}

int ContextRulesList::columnCount(const QModelIndex &parent) const
{
    // A valid parent is a rule, and rules have no children.
    return parent.isValid() ? 0 : 2;
}

QVariant ContextRulesList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const QVariantMap rule = referenceAt(index.row());
    if (index.column() == ActiveColumn) {
        // A rule without "ruleactive" reads as false and shows unchecked.
        if (role == Qt::CheckStateRole)
            return rule.value(QStringLiteral("ruleactive")).toBool() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::AccessibleTextRole)
            return LauncherEditorAlerts::text(QStringLiteral("TexteActive"));
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return QVERuleEditor::labelOfRule(rule);
    case Qt::DecorationRole:
        // Type 1 shows the icon "rule1", the same one the add menu uses; a missing type counts as
        // 0.
        return QVEImages::iconWithName(QStringLiteral("rule%1").arg(rule.value(QStringLiteral("ruletype")).toInt()));
    default:
        return {};
    }
}

QVariant ContextRulesList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The checkbox column has no heading.
    return section == ActiveColumn ? QVariant() : QVariant(LauncherEditorAlerts::text(QStringLiteral("TexteRule")));
}

// One rule gives "Copy Rule" and three give "Copy 3 Rules" when the fallback texts are used.
QString ContextRulesList::copyTitle(int count) const
{
    return QVEStrings::counted(
        QStringLiteral("AnnulerCopierRegles"), count, QStringLiteral("Copy Rule"), QStringLiteral("Copy %n Rules"));
}
