/*
 * Builds the stored dictionaries of script actions and decides which script models a pasteboard
 * can become. Blank and pasted actions alike go through newData(), which puts the model's data
 * from dataForAction() into the class dictionary and adds a name on request. For a pasteboard,
 * modelsIDForPasteboard() gives the possible models and newDatasWithPasteboardForAction() builds
 * the actions for one of them. Both look for a string before files, so they must keep the same
 * order of tests.
 */
#include "AppleScriptShortcutData.h"

#include <QVAction.h>
#include <QVNameSuggestion.h>
#include <QVPasteboardFiles.h>

#include <QFile>
#include <QFileInfo>

QVariantMap AppleScriptShortcutData::dataForAction(
    int model, const QString &source, const QByteArray &compiled, const QString &file)
{
    switch (categoryOfAction(model)) {
    // At most one of the two script keys is filled: when compiled bytes are given, a source passed
    // with them is dropped.
    case 1:
        // Compiled bytes are kept as given; a text is kept as text (nothing compiles it here).
        if (!compiled.isEmpty())
            return {{"Action", model}, {"Source", QString()}, {"CompiledScript", compiled}};
        return {{"Action", model}, {"Source", source}, {"CompiledScript", QByteArray()}};
    case 2:
        // No reference is requested for an empty path, as in a new action whose file is not chosen
        // yet.
        return {{"Action", model}, {"Path", file},
            {"FSRef", file.isEmpty() ? QByteArray() : QVAction::host()->FSRefForPath(file)}};
    default:
        return {};
    }
}

bool AppleScriptShortcutData::isScriptFileAtPath(const QString &path)
{
    // Only the last extension counts, and its case matters: "a.b.scpt" passes, "a.scpt.txt" and
    // "a.SCPT" do not.
    return QFileInfo(path).suffix() == QLatin1String("scpt");
}

AppleScriptShortcutClass::AppleScriptShortcutClass()
    : QVActionClass(QStringLiteral("AppleScriptShortcut"), QStringLiteral("QVAction"))
{
}

QString AppleScriptShortcutClass::nameOfImageForModelID(int model) const
{
    return AppleScriptShortcutData::categoryOfAction(model) != 0 ? QStringLiteral("script.tiff") : QString();
}

QString AppleScriptShortcutClass::nameForAction(int model, const QString &file) const
{
    switch (model) {
    case 1:
        return localizedString(QStringLiteral("ActionName1"), QStringLiteral("Script"));
    case 2:
        // Only the last extension goes: with the default text, "/x/tidy.v2.scpt" gives "Script
        // tidy.v2".
        return localizedString(QStringLiteral("ActionName2"), QStringLiteral("Script %1"))
            .arg(file.isEmpty() ? QString() : QFileInfo(file).completeBaseName());
    default:
        return {};
    }
}

QVariantMap AppleScriptShortcutClass::newData(
    int model, const QString &source, const QByteArray &compiled, const QString &file, bool suggest) const
{
    QVariantMap dict = newDataForClass();
    dict.insert(QStringLiteral("actiondata"), AppleScriptShortcutData::dataForAction(model, source, compiled, file));
    if (suggest && AppleScriptShortcutData::categoryOfAction(model) != 0)
        dict.insert(QStringLiteral("actionname"), nameForAction(model, file));
    return dict;
}

QVariantMap AppleScriptShortcutClass::newDataForAction(int model) const
{
    return newData(model, QString(), QByteArray(), QString(), QVSuggestNameForNew());
}

std::optional<QStringList> AppleScriptShortcutClass::pasteboardTypes() const
{
    return QStringList {QVPasteboardFiles::stringType(), QVPasteboardFiles::filesType()};
}

QList<int> AppleScriptShortcutClass::modelsIDForPasteboard(const QMimeData *pasteboard) const
{
    if (QVPasteboardFiles::hasString(pasteboard))
        return {1};
    const QStringList files = QVPasteboardFiles::files(pasteboard);
    if (files.isEmpty())
        return {};
    bool anyText = false;
    for (const QString &file : files) {
        const QString target = QVAction::host()->targetPath(file);
        if (QVAction::host()->isTextFileAtPath(target))
            anyText = true;
        else if (!AppleScriptShortcutData::isScriptFileAtPath(target))
            return {};
    }
    // Reached only when each file is a text or a script. One text file rules out model 2 for the
    // whole set: a text beside a .scpt gives {1}, two .scpt files give {1, 2}.
    return anyText ? QList<int> {1} : QList<int> {1, 2};
}

QVariantList AppleScriptShortcutClass::newDatasWithPasteboardForAction(const QMimeData *pasteboard, int model) const
{
    const bool suggest = QVSuggestNameForNew();
    if (QVPasteboardFiles::hasString(pasteboard))
        return {newData(model, pasteboard->text(), QByteArray(), QString(), suggest)};
    QVariantList actions;
    for (const QString &file : QVPasteboardFiles::files(pasteboard)) {
        if (model == 2) {
            // Model 2 stores the path as it came; only model 1 below reads through targetPath().
            actions << newData(model, QString(), QByteArray(), file, suggest);
            continue;
        }
        const QString target = QVAction::host()->targetPath(file);
        if (QVAction::host()->isTextFileAtPath(target)) {
            actions << newData(model, QVAction::host()->stringWithPath(target), QByteArray(), QString(), suggest);
        } else {
            QFile script(target);
            // A file that cannot be opened gives empty bytes, and its action is still added with
            // both script keys empty.
            const QByteArray bytes = script.open(QIODevice::ReadOnly) ? script.readAll() : QByteArray();
            actions << newData(model, QString(), bytes, QString(), suggest);
        }
    }
    return actions;
}
