/*
 * Builds the data and names of actions that type something: a text, the date, a file or the
 * clipboard. Models are first mapped to a category, which decides the stored fields and the form
 * of the name. New actions and those made from a pasteboard both go through newData(), so they get
 * the same layout.
 */
#include "KeyboardShortcutData.h"

#include <QVAction.h>
#include <QVDateFormat.h>
#include <QVNameSuggestion.h>
#include <QVPasteboardFiles.h>
#include <QVTextLabel.h>

#include <QFileInfo>

QVariantMap KeyboardShortcutData::dataForAction(int model, const QString &text, const QString &file)
{
    // Only the fields of the category are stored: the text argument counts for category 1 alone,
    // the file for category 3 alone.
    switch (categoryOfAction(model)) {
    case 1:
        return {{"Action", model}, {"Text", text}, {"CharSecond", kNewSpeed}};
    case 2:
        return {{"Action", model}, {"Text", QVDateFormat::defaultFormat()}, {"CharSecond", kNewSpeed}};
    case 3:
        // With no file yet, the reference stays empty and the host isn't asked for one.
        return {{"Action", model}, {"Path", file},
            {"FSRef", file.isEmpty() ? QByteArray() : QVAction::host()->FSRefForPath(file)}, {"CharSecond", kNewSpeed}};
    case 4:
        return {{"Action", model}, {"CharSecond", kNewSpeed}};
    default:
        return {};
    }
}

KeyboardShortcutClass::KeyboardShortcutClass()
    : QVActionClass(QStringLiteral("KeyboardShortcut"), QStringLiteral("QVAction"))
{
}

QString KeyboardShortcutClass::nameOfImageForModelID(int model) const
{
    return KeyboardShortcutData::categoryOfAction(model) != 0 ? QStringLiteral("keyboard.tiff") : QString();
}

QString KeyboardShortcutClass::nameForAction(int model, const QString &text, const QString &file) const
{
    // Indexed by category, while the localization key below uses the model number.
    static const char *const kNames[] = {nullptr, "Type %1", "Type the Date", "Type %1", "Type the Clipboard"};
    const int category = KeyboardShortcutData::categoryOfAction(model);
    if (category == 0)
        return {};
    const QString format
        = localizedString(QStringLiteral("ActionName%1").arg(model), QString::fromLatin1(kNames[category]));
    switch (category) {
    case 1:
        // Shortened and put on one line, since a typed text can be long and have line breaks.
        return format.arg(QVOnOneLine(QVShortTextLabel(text)));
    case 3:
        // Drops only the last suffix: "notes.old.txt" gives "notes.old".
        return format.arg(file.isEmpty() ? QString() : QFileInfo(file).completeBaseName());
    default:
        return format;
    }
}

QVariantMap KeyboardShortcutClass::newData(int model, const QString &text, const QString &file, bool suggest) const
{
    QVariantMap dict = newDataForClass();
    dict.insert(QStringLiteral("actiondata"), KeyboardShortcutData::dataForAction(model, text, file));
    if (suggest && KeyboardShortcutData::categoryOfAction(model) != 0)
        dict.insert(QStringLiteral("actionname"), nameForAction(model, text, file));
    return dict;
}

QVariantMap KeyboardShortcutClass::newDataForAction(int model) const
{
    return newData(model, QString(), QString(), QVSuggestNameForNew());
}

std::optional<QStringList> KeyboardShortcutClass::pasteboardTypes() const
{
    return QStringList {QVPasteboardFiles::stringType(), QVPasteboardFiles::filesType()};
}

// A string wins over files and can only be typed as text. Text files offer two choices: typing
// their content as stored text (1) or keeping the file (3).
QList<int> KeyboardShortcutClass::modelsIDForPasteboard(const QMimeData *pasteboard) const
{
    if (QVPasteboardFiles::hasString(pasteboard))
        return {1};
    if (!QVPasteboardFiles::hasOnlyTextFiles(pasteboard))
        return {};
    return {1, 3};
}

QVariantList KeyboardShortcutClass::newDatasWithPasteboardForAction(const QMimeData *pasteboard, int model) const
{
    const bool suggest = QVSuggestNameForNew();
    // The same order as in modelsIDForPasteboard(): a string makes exactly one action, files make
    // one each.
    if (QVPasteboardFiles::hasString(pasteboard))
        return {newData(model, pasteboard->text(), QString(), suggest)};
    QVariantList actions;
    for (const QString &file : QVPasteboardFiles::files(pasteboard)) {
        // Model 3 stores the path; otherwise the file's text is read now, through the path the
        // host resolves, and later changes to the file don't reach the action.
        if (model == 3)
            actions << newData(model, QString(), file, suggest);
        else
            actions << newData(
                model, QVAction::host()->stringWithPath(QVAction::host()->targetPath(file)), QString(), suggest);
    }
    return actions;
}
