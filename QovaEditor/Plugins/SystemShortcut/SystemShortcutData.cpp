/*
 * Sorts the system models into categories and builds each one's data, image name and title from
 * them. newDataForAction() joins these into a new action, adding a name only when suggestions are
 * on and the model is handled.
 */
#include "SystemShortcutData.h"

#include <QVNameSuggestion.h>

int SystemShortcutData::categoryOfAction(int model)
{
    switch (model) {
    case 1:
    case 2:
    case 4:
        return 1;
    case 5:
        return 2;
    case 6:
        return 3;
    case 7:
    case 8:
        return 4;
    case 9:
        return 5;
    case 3:
        return 6;
    default:
        return 0;
    }
}

QVariantMap SystemShortcutData::dataForAction(int model)
{
    switch (categoryOfAction(model)) {
    case 0:
        return {};
    case 2:
        return {{"Action", model}, {"Module", QString()}};
    case 6:
        // Sleep starts with both of its extra values at zero; the cast fixes the stored type as an
        // unsigned 64-bit number.
        return {{"Action", model}, {"SleepType", 0}, {"WakeSeconds", quint64(0)}};
    default:
        return {{"Action", model}};
    }
}

SystemShortcutClass::SystemShortcutClass()
    : QVActionClass(QStringLiteral("SystemShortcut"), QStringLiteral("QVAction"))
{
}

QString SystemShortcutClass::nameOfImageForModelID(int model) const
{
    // Indexed by model number, so the null at 0 keeps model 1 at "restart.png". The range test
    // below guards the array.
    static const char *const kImages[] = {nullptr, "restart.png", "shutdown.png", "sleep.png", "logout.png",
        "screensaver.tiff", "dock.tiff", "classic.png", "classicoff.png", "eject.png"};
    return model >= 1 && model <= 9 ? QString::fromLatin1(kImages[model]) : QString();
}

QString SystemShortcutClass::nameForAction(int model) const
{
    static const char *const kNames[] = {nullptr, "Restart", "Shut Down", "Sleep", "Log Out", "Screen Saver", "Dock",
        "Old System", "Quit Old System", "Eject"};
    // Also the bounds check for kNames: only models 1 to 9 have a category other than 0.
    if (SystemShortcutData::categoryOfAction(model) == 0)
        return {};
    return localizedString(QStringLiteral("ActionName%1").arg(model), QString::fromLatin1(kNames[model]));
}

QVariantMap SystemShortcutClass::newDataForAction(int model) const
{
    QVariantMap dict = newDataForClass();
    dict.insert(QStringLiteral("actiondata"), SystemShortcutData::dataForAction(model));
    if (QVSuggestNameForNew() && SystemShortcutData::categoryOfAction(model) != 0)
        dict.insert(QStringLiteral("actionname"), nameForAction(model));
    return dict;
}
