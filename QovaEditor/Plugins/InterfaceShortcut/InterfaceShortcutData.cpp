/*
 * Supplies the data of a new interface action and the text by which a list shows a recorded item.
 * labelForItem gets a key from the item's type, looks up its localized format and fills in the
 * argument. The type and state numbers are those that InterfaceElements writes.
 */
#include "InterfaceShortcutData.h"

#include <QVAction.h>

QVariantMap InterfaceShortcutData::dataForAction(int model)
{
    if (model != kModel)
        return {};
    return {{QStringLiteral("Action"), kModel}, {QStringLiteral("Items"), QVariantList()}};
}

QString InterfaceShortcutData::labelKeyForItem(const QVariantMap &item)
{
    bool ok = false;
    // A missing or unreadable type would convert to 0, the number of a button; ok tells the two
    // apart.
    const int type = item.value(QStringLiteral("Type")).toInt(&ok);
    if (!ok)
        return {};
    switch (type) {
    case 0:
    case 1:
    case 3:
    case 4:
        return QStringLiteral("ItemName%1").arg(type);
    case 2:
        return QStringLiteral("ItemName%1").arg(20 + item.value(QStringLiteral("Value")).toInt());
    default:
        return {};
    }
}

QString InterfaceShortcutData::labelArgumentForItem(const QVariantMap &item)
{
    switch (item.value(QStringLiteral("Type")).toInt()) {
    case 1:
        return item.value(QStringLiteral("Value")).toString();
    case 4:
        // At most six significant digits are shown, so 33.333333 reads 33.3333.
        return QString::number(item.value(QStringLiteral("Value")).toDouble(), 'g', 6);
    default:
        return item.value(QStringLiteral("Title")).toString();
    }
}

InterfaceShortcutClass::InterfaceShortcutClass()
    : QVActionClass(QStringLiteral("InterfaceShortcut"), QStringLiteral("QVAction"))
{
}

QString InterfaceShortcutClass::nameOfImageForModelID(int model) const
{
    return model == InterfaceShortcutData::kModel ? QStringLiteral("interface.tiff") : QString();
}

QString InterfaceShortcutClass::nameForAction(int model) const
{
    return model == InterfaceShortcutData::kModel ? localizedString(QStringLiteral("ActionName1")) : QString();
}

QString InterfaceShortcutClass::labelForItem(const QVariantMap &item) const
{
    const QString key = InterfaceShortcutData::labelKeyForItem(item);
    if (key.isEmpty())
        return {};
    const QString format = localizedString(key);
    // Some formats may have no place for an argument, and Qt prints a warning when arg finds no
    // marker, so those are returned as they are.
    return format.contains(QLatin1String("%1")) ? format.arg(InterfaceShortcutData::labelArgumentForItem(item))
                                                : format;
}

QVariantMap InterfaceShortcutClass::newDataForAction(int model) const
{
    QVariantMap dict = newDataForClass();
    dict.insert(QStringLiteral("actiondata"), InterfaceShortcutData::dataForAction(model));
    const QString name = nameForAction(model);
    // The name is stored only if the setting asks for it and the model has one; otherwise the key
    // is not set here.
    if (QVAction::suggestNameNew() && !name.isEmpty())
        dict.insert(QStringLiteral("actionname"), name);
    return dict;
}
