/*
 * Builds the data and names of menu-item actions and brings older data to the one form used now.
 * Data of models 1 and 2, with fixed keys for each level, goes through converted() and comes out
 * as model 3, a list of level() maps. A name is made by putting the label of one level into a
 * localized pattern, and newDataForAction() combines fresh data with such a name.
 */
#include "MenuShortcutData.h"

#include <QVAction.h>

namespace {
const QString kAction = QStringLiteral("Action");
const QString kItems = QStringLiteral("Items");
} // namespace

// Models 1 and 2 are known categories but get an empty map: new actions are made as model 3 only.
QVariantMap MenuShortcutData::dataForAction(int model)
{
    if (categoryOfAction(model) != kModel)
        return {};
    return {{kAction, model}, {kItems, QVariantList()}, {QStringLiteral("OnlyDisplayMenu"), false}};
}

QVariantMap MenuShortcutData::level(const QString &name, int index, int mode)
{
    return {{QStringLiteral("ItemName"), name}, {QStringLiteral("ItemIndex"), index},
        {QStringLiteral("ItemSelection"), mode}};
}

// With model 1, "MenuName" "File" and "ItemName" "Open" become two levels, File then Open, and
// "Action" becomes 3. Model 2 puts the submenu between them.
QVariantMap MenuShortcutData::converted(const QVariantMap &data)
{
    const int model = data.value(kAction).toInt();
    if (model != 1 && model != 2)
        return data;
    QStringList prefixes {QStringLiteral("Menu")};
    if (model == 2)
        prefixes.append(QStringLiteral("Submenu"));
    prefixes.append(QStringLiteral("Item"));
    QVariantMap result = data;
    QVariantList levels;
    for (const QString &prefix : prefixes) {
        // A name that is not a string becomes empty, and a missing position or mode becomes 0.
        const QVariant name = data.value(prefix + QStringLiteral("Name"));
        levels.append(level(name.typeId() == QMetaType::QString ? name.toString() : QString(),
            data.value(prefix + QStringLiteral("Index")).toInt(),
            data.value(prefix + QStringLiteral("Selection")).toInt()));
    }
    // All nine old keys go, even the submenu ones that model 1 does not read.
    for (const char *prefix : {"Menu", "Submenu", "Item"}) {
        for (const char *key : {"Name", "Index", "Selection"})
            result.remove(QLatin1String(prefix) + QLatin1String(key));
    }
    result.insert(kItems, levels);
    result.insert(kAction, kModel);
    return result;
}

QString MenuShortcutData::labelForLevel(const QString &name, int index, int mode)
{
    switch (mode) {
    case 0:
        return QString::number(index);
    case 1:
        // Position 2 counted from the bottom shows as "-2".
        return QString::number(-index);
    case 2:
        return QStringLiteral("\"%1\"").arg(name);
    case 3:
        return QStringLiteral("\"...%1...\"").arg(name);
    case 4:
        return QStringLiteral("\"%1...\"").arg(name);
    case 5:
        return QStringLiteral("\"...%1\"").arg(name);
    default:
        return {};
    }
}

MenuShortcutClass::MenuShortcutClass()
    : QVActionClass(QStringLiteral("MenuShortcut"), QStringLiteral("QVAction"))
{
}

QString MenuShortcutClass::nameOfImageForModelID(int model) const
{
    return model == MenuShortcutData::kModel ? QStringLiteral("menu.tiff") : QString();
}

QString MenuShortcutClass::nameForAction(int model, const QString &name, int index, int mode) const
{
    if (MenuShortcutData::categoryOfAction(model) != MenuShortcutData::kModel)
        return {};
    return localizedString(QStringLiteral("ActionName%1").arg(model))
        .arg(MenuShortcutData::labelForLevel(name, index, mode));
}

QVariantMap MenuShortcutClass::newDataForAction(int model) const
{
    QVariantMap dict = newDataForClass();
    dict.insert(QStringLiteral("actiondata"), MenuShortcutData::dataForAction(model));
    // A new action has no level yet, so its name is built with the label "0".
    const QString name = nameForAction(model, QString(), 0, 0);
    if (QVAction::suggestNameNew() && !name.isEmpty())
        dict.insert(QStringLiteral("actionname"), name);
    return dict;
}
