/*
 * Defines what each model of the clipboard action stores, what it is called and how new ones are
 * made from a pasteboard. Everything hangs on categoryOfAction, which folds the model numbers into
 * a few categories; the stored keys and the name are then chosen by category. newData joins the
 * two into the dictionary of a new action, and both the plain and the pasteboard way of creating
 * one go through it.
 */
#include "ClipboardShortcutData.h"

#include <QVAction.h>
#include <QVDateFormat.h>
#include <QVNameSuggestion.h>
#include <QVPasteboardFiles.h>
#include <QVTextLabel.h>

int ClipboardShortcutData::categoryOfAction(int model)
{
    switch (model) {
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
    case 4:
    case 5:
    case 11:
    case 12:
        return 3;
    case 6:
    case 7:
    case 8:
        return 4;
    case 9:
        return 5;
    case 10:
        return 6;
    default:
        return 0;
    }
}

// Stores only the keys the category uses; a date starts with the default format and ignores the
// text passed in. An unknown model gives an empty map.
QVariantMap ClipboardShortcutData::dataForAction(int model, const QString &text, bool add, bool paste)
{
    switch (categoryOfAction(model)) {
    case 1:
        return {{"Action", model}, {"Text", text}, {"Add", add}, {"Paste", paste}};
    case 2:
        return {{"Action", model}, {"Text", QVDateFormat::defaultFormat()}, {"Add", add}, {"Paste", paste}};
    case 3:
    case 6:
        return {{"Action", model}, {"Add", add}};
    case 4:
        return {{"Action", model}};
    case 5:
        return {{"Action", model}, {"Rules", QVariantList()}};
    default:
        return {};
    }
}

ClipboardShortcutClass::ClipboardShortcutClass()
    : QVActionClass(QStringLiteral("ClipboardShortcut"), QStringLiteral("QVAction"))
{
}

// Texts and dates build their name from parts: model 1 with add and paste gives Add and Paste
// followed by the quoted text, model 2 with paste alone gives Copy and Paste the Date. Other
// models have a fixed name, and add changes it for models 3 and 4 only.
QString ClipboardShortcutClass::nameForAction(int model, const QString &text, bool add, bool paste) const
{
    static const char *const kNames[] = {nullptr, nullptr, nullptr, "Cut", "Copy", "Paste", "Upper Case", "Lower Case",
        "Capitalized", "Replace in the Clipboard", "Copy the Selection", "Clear the Clipboard", "Paste as Plain Text"};
    const auto string = [this](const char *key, const char *english) {
        return localizedString(QString::fromLatin1(key), QString::fromUtf8(english));
    };
    const int category = ClipboardShortcutData::categoryOfAction(model);
    if (category == 0)
        return {};
    if (category == 1 || category == 2) {
        QString name = add ? string("Ajouter", "Add") : string("Copier", "Copy");
        if (paste)
            name += string("EtColler", " and Paste");
        if (category == 2)
            return name + string("LaDate", " the Date");
        return QVOnOneLine(name + u' ' + u'"' + QVShortTextLabel(text) + u'"');
    }
    // Categories 0, 1 and 2 have returned by now, so the model is between 3 and 12 and its entry
    // in kNames is not null. A new model needs an entry here as well as a case in
    // categoryOfAction.
    QString name = localizedString(QStringLiteral("ActionName%1").arg(model), QString::fromLatin1(kNames[model]));
    if (category == 3 && add && (model == 3 || model == 4))
        name += string("EtAjouter", " and Add");
    return name;
}

QVariantMap ClipboardShortcutClass::newData(int model, const QString &text, bool suggest) const
{
    QVariantMap dict = newDataForClass();
    // New actions replace the clipboard and paste. The name below is built with the same two
    // flags, so the two calls must be kept alike.
    dict.insert(QStringLiteral("actiondata"), ClipboardShortcutData::dataForAction(model, text, false, true));
    if (suggest && ClipboardShortcutData::categoryOfAction(model) != 0)
        dict.insert(QStringLiteral("actionname"), nameForAction(model, text, false, true));
    return dict;
}

QVariantMap ClipboardShortcutClass::newDataForAction(int model) const
{
    return newData(model, QString(), QVSuggestNameForNew());
}

std::optional<QStringList> ClipboardShortcutClass::pasteboardTypes() const
{
    return QStringList {QVPasteboardFiles::stringType(), QVPasteboardFiles::filesType()};
}

QList<int> ClipboardShortcutClass::modelsIDForPasteboard(const QMimeData *pasteboard) const
{
    // A string wins over files, here and in newDatasWithPasteboardForAction; the two must test in
    // the same order.
    if (QVPasteboardFiles::hasString(pasteboard))
        return {1};
    if (!QVPasteboardFiles::hasOnlyTextFiles(pasteboard))
        return {};
    return {1};
}

QVariantList ClipboardShortcutClass::newDatasWithPasteboardForAction(const QMimeData *pasteboard, int model) const
{
    const bool suggest = QVSuggestNameForNew();
    if (QVPasteboardFiles::hasString(pasteboard))
        return {newData(model, pasteboard->text(), suggest)};
    QVariantList actions;
    // Each file becomes its own text action, model 1 whatever model was asked for, holding what
    // the host reads from the path. Whether the files are text is checked in
    // modelsIDForPasteboard, not again here.
    for (const QString &file : QVPasteboardFiles::files(pasteboard))
        actions << newData(1, QVAction::host()->stringWithPath(QVAction::host()->targetPath(file)), suggest);
    return actions;
}
