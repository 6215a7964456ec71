/*
 * Holds independent checks for the start of the editor, each of which returns early when there is
 * nothing to do. They read the preferences through the shared QVEPreferencesFile and ask through
 * the PromptService, so a check that shows an alert waits for its answer. Two of them leave a
 * lasting mark, a stored default or preference, that keeps them from acting again, and the
 * hand-off check deletes the file it has read.
 */
#include "QVEStartupChecks.h"

#include "QVEAppLog.h"
#include "QVEPreferencesFile.h"
#include "QVEPromptService.h"

#include <PropertyList.h>
#include <QVEActionsManager.h>
#include <QVEFiles.h>
#include <QVELaunchersManager.h>
#include <QVEStrings.h>
#include <UserDefaults.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

void QVEStartupChecks::warnDamagedPreferences()
{
    auto &preferences = QVEPreferencesFile::shared();
    // Called for its side effect: it makes sure the file has been read, so that the damage flag is
    // up to date.
    preferences.values();
    if (!preferences.wasDamaged())
        return;
    const QString file = QDir::toNativeSeparators(preferences.path());
    PromptService::current()->alert(
        QVEStrings::format(QStringLiteral("PreferencesIllisibles"), QStringLiteral("%1 cannot be read."), {file}),
        QVEStrings::format(QStringLiteral("PreferencesIllisiblesInfo"),
            QStringLiteral("A copy is kept as %1. Until the file is mended or set again in the preferences, every "
                           "preference reads as off, for the editor and the engine."),
            {file + QStringLiteral(".damaged")}),
        {QVEStrings::text("OK", "OK")});
}

void QVEStartupChecks::seedUpdateCheckDefaults()
{
    auto &defaults = qova::UserDefaults::shared();
    // Only an absent key is seeded. A stored false is valid too, so a choice made later is not
    // overwritten at the next start.
    if (!defaults.objectForKey(QStringLiteral("SUCheckAtStartup")).isValid()) {
        // A preference that was never set gives an invalid QVariant, which reads as false: the
        // check is then stored as off and no interval is written.
        const bool check = QVEPreferencesFile::shared().getValueForKey(QStringLiteral("GECheckUpdate")).toBool();
        defaults.setBool(check, QStringLiteral("SUCheckAtStartup"));
        if (check)
            defaults.setInteger(86400, QStringLiteral("SUScheduledCheckInterval"));
        defaults.synchronize();
    }
}

void QVEStartupChecks::openHandedOffActions()
{
    const QString path
        = QDir(QVEFiles::shared().prefsPathForDataType(1)).filePath(QStringLiteral("objecttoedit.plist"));
    if (!QFileInfo::exists(path))
        return;
    bool ok = false;
    const QVariantMap handOff = qova::PropertyList::readDictionaryFile(path, &ok);
    QList<quint32> ids;
    // Entries that do not convert to a number are skipped and the others kept: "12" and "abc" give
    // just 12.
    for (const QVariant &id : handOff.value(QStringLiteral("actiontoedit")).toList()) {
        bool number = false;
        const quint32 value = id.toUInt(&number);
        if (number)
            ids << value;
    }
    if (!ok)
        qCWarning(lcEditorApp, "QVEController: %s cannot be read; nothing is opened", qPrintable(path));
    // Deleted before the actions are opened, and also when it could not be read, so the same
    // hand-off does not come up again at the next start. The IDs are already in memory by then.
    if (!QFile::remove(path))
        qCWarning(lcEditorApp, "QVEController: %s cannot be deleted", qPrintable(path));
    if (!ids.isEmpty())
        QVEActionsManager::sharedManager().editActionsID(ids);
}

void QVEStartupChecks::warnHotkeyConflicts()
{
    // What counts is that a value exists, not what it is: the false stored below is enough to end
    // the reminders.
    if (QVEPreferencesFile::shared().getValueForKey(QStringLiteral("GEHotkeyConflict")).isValid())
        return;
    const QString clashes = QVELaunchersManager::sharedManager().labelOfConflictingKeyBasedLaunchers();
    if (clashes.isEmpty())
        return;
    const int answer = PromptService::current()->alert(
        QVEStrings::format(QStringLiteral("ConflitSystem1"),
            QStringLiteral("These hot keys are also the desktop's own:\n%1"), {clashes}),
        QVEStrings::text("ConflitSystem2", "The desktop may take them before Qova does."),
        {QVEStrings::text("OK", "OK"), QVEStrings::text("NePlusRappeler", "Do Not Remind Me")});
    if (answer == PromptService::SecondButton)
        QVEPreferencesFile::shared().setValueForKey(false, QStringLiteral("GEHotkeyConflict"));
}
