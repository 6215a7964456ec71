/*
 * Builds the stored values and suggested names of key presses; newDataForAction() combines both
 * for a new action, which starts with key code 0 and an empty label.
 */
#include "KeyShortcutData.h"

#include <QVAction.h>
#include <QVNameSuggestion.h>

QVariantMap KeyShortcutData::dataForAction(int model, quint32 keycode, int asciiCode, const QString &label)
{
    // An unknown model gives an empty map, not a partly filled one.
    if (categoryOfAction(model) == 0)
        return {};
    return {{"Action", model}, {"Keycode", keycode}, {"AsciiCode", asciiCode}, {"String", label}};
}

KeyShortcutClass::KeyShortcutClass()
    : QVActionClass(QStringLiteral("KeyShortcut"), QStringLiteral("QVAction"))
{
}

QString KeyShortcutClass::nameForAction(int model, quint32 keycode, const QString &label) const
{
    // Indexed by model, 1 to 3; the category test below must come before the lookup, as entry 0 is
    // null.
    static const char *const kNames[] = {nullptr, "Press %1", "Hold %1", "Release %1"};
    if (KeyShortcutData::categoryOfAction(model) == 0)
        return {};
    const QString keys = QVAction::host()->modifierStringWithKeycode(keycode) + label;
    return localizedString(QStringLiteral("ActionName%1").arg(model), QString::fromLatin1(kNames[model])).arg(keys);
}

QVariantMap KeyShortcutClass::newDataForAction(int model) const
{
    QVariantMap dict = newDataForClass();
    dict.insert(QStringLiteral("actiondata"), KeyShortcutData::dataForAction(model, 0, 0, QString()));
    // The name is added only when suggestions are on and the model is known.
    if (QVSuggestNameForNew() && KeyShortcutData::categoryOfAction(model) != 0)
        dict.insert(QStringLiteral("actionname"), nameForAction(model, 0, QString()));
    return dict;
}
