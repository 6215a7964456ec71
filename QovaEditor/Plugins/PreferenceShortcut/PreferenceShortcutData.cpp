/*
 * Builds the stored data and the names of the settings-panel actions, and owns the panel list
 * shared by the whole process. The list is scanned at the first panels() call unless setPanels()
 * has filled it before. newDataForAction() joins the data for an empty panel id with a name from
 * nameForAction() when suggestions are on.
 */
#include "PreferenceShortcutData.h"

#include <QVNameSuggestion.h>

#include <optional>

namespace {

std::optional<QList<SettingsPanels::Panel>> &panelList()
{
    static std::optional<QList<SettingsPanels::Panel>> list;
    return list;
}

} // namespace

QVariantMap PreferenceShortcutData::dataForAction(int model, const QString &panelId)
{
    switch (categoryOfAction(model)) {
    case 1:
        return {{"Action", model}, {"Name", panelId}};
    case 2:
    case 3:
        return {{"Action", model}};
    default:
        return {};
    }
}

const QList<SettingsPanels::Panel> &PreferenceShortcutData::panels()
{
    // The optional tells "not scanned yet" from "scanned and empty", so a desktop without settings
    // panels is not scanned again at each call.
    if (!panelList())
        panelList() = SettingsPanels::scan(SettingsPanels::applicationFolders());
    return *panelList();
}

void PreferenceShortcutData::setPanels(const QList<SettingsPanels::Panel> &panels)
{
    // The list is replaced in place, so Panel pointers taken from panels() earlier must not be
    // used after this.
    panelList() = panels;
}

PreferenceShortcutClass::PreferenceShortcutClass()
    : QVActionClass(QStringLiteral("PreferenceShortcut"), QStringLiteral("QVAction"))
{
}

QString PreferenceShortcutClass::nameOfImageForModelID(int model) const
{
    return PreferenceShortcutData::categoryOfAction(model) != 0 ? QStringLiteral("preference.tiff") : QString();
}

QString PreferenceShortcutClass::nameForAction(int model, const QString &panelName) const
{
    static const char *const kNames[] = {nullptr, "Open %1", "Settings Menu", "Settings Menu at the Mouse"};
    // This check must come before the kNames lookup: entry 0 is null, and models above 3 lie past
    // the end of the array.
    if (PreferenceShortcutData::categoryOfAction(model) == 0)
        return {};
    const QString format
        = localizedString(QStringLiteral("ActionName%1").arg(model), QString::fromLatin1(kNames[model]));
    // With the unlocalized format, a panel named "Sound" gives "Open Sound", and an empty name
    // leaves "Open " with its trailing blank.
    return model == PreferenceShortcutData::kModelOpen ? format.arg(panelName) : format;
}

QVariantMap PreferenceShortcutClass::newDataForAction(int model) const
{
    QVariantMap dict = newDataForClass();
    dict.insert(QStringLiteral("actiondata"), PreferenceShortcutData::dataForAction(model, QString()));
    if (QVSuggestNameForNew() && PreferenceShortcutData::categoryOfAction(model) != 0)
        dict.insert(QStringLiteral("actionname"), nameForAction(model, QString()));
    return dict;
}
