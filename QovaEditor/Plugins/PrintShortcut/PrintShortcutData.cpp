/*
 * Builds the stored data and the names of the printing actions, and makes actions from dropped
 * folders. New actions and dropped ones both go through newData(), which joins dataForAction()
 * with a suggested name and leaves the printer empty. For a drop, modelsIDForPasteboard() decides
 * whether the folder model is offered, and newDatasWithPasteboardForAction() then makes one action
 * per folder.
 */
#include "PrintShortcutData.h"

#include <QVAction.h>
#include <QVNameSuggestion.h>
#include <QVPasteboardFiles.h>

#include <QFileInfo>

namespace {

// The kind typeForTargetPath() gives a folder that is no package.
constexpr int kFolderKind = 3;

} // namespace

QVariantMap PrintShortcutData::dataForAction(int model, const QString &printer, const QString &folder)
{
    switch (categoryOfAction(model)) {
    case 1:
    case 3:
        return {{"Action", model}, {"Printer", printer}};
    case 2:
        return {{"Action", model}};
    case 4:
        // The host is asked for an FSRef only when there is a folder; a new action without one
        // stores empty bytes, so the key is present either way.
        return {{"Action", model}, {"Path", folder},
            {"FSRef", folder.isEmpty() ? QByteArray() : QVAction::host()->FSRefForPath(folder)}, {"Printer", printer}};
    default:
        return {};
    }
}

PrintShortcutClass::PrintShortcutClass()
    : QVActionClass(QStringLiteral("PrintShortcut"), QStringLiteral("QVAction"))
{
}

QString PrintShortcutClass::nameOfImageForModelID(int model) const
{
    switch (model) {
    case 1:
    case 2:
        return QStringLiteral("DefaultPrinter.tiff");
    case 3:
    case 4:
        return QStringLiteral("PrintDocument.tiff");
    default:
        return {};
    }
}

QString PrintShortcutClass::nameForAction(int model, const QString &printer, const QString &folder) const
{
    static const char *const kNames[]
        = {nullptr, "Default Printer %1", "Printer Menu", "Print the Selection", "Print the Folder %1"};
    // Returning here keeps models of category 0 away from kNames, whose entry 0 is null.
    if (PrintShortcutData::categoryOfAction(model) == 0)
        return {};
    const QString format
        = localizedString(QStringLiteral("ActionName%1").arg(model), QString::fromLatin1(kNames[model]));
    // The part starts with its own blank and is empty without a printer, so it can be appended as
    // it is: model 3 with "Laser" gives "Print the Selection on Laser" when unlocalized.
    const QString printerPart = printer.isEmpty()
        ? QString()
        : localizedString(QStringLiteral("AvecImprimante"), QStringLiteral(" on %1")).arg(printer);
    switch (model) {
    case 1:
        return format.arg(printer);
    case 2:
        return format;
    case 3:
        return format + printerPart;
    default:
        // Only the last part of the path is shown: "/home/docs" gives "Print the Folder docs". The
        // printer part is added after arg(), so a "%1" in a printer's name is not replaced.
        return format.arg(folder.isEmpty() ? QString() : QFileInfo(folder).fileName()) + printerPart;
    }
}

QVariantMap PrintShortcutClass::newData(int model, const QString &folder, bool suggest) const
{
    QVariantMap dict = newDataForClass();
    dict.insert(QStringLiteral("actiondata"), PrintShortcutData::dataForAction(model, QString(), folder));
    if (suggest && PrintShortcutData::categoryOfAction(model) != 0)
        dict.insert(QStringLiteral("actionname"), nameForAction(model, QString(), folder));
    return dict;
}

QVariantMap PrintShortcutClass::newDataForAction(int model) const
{
    return newData(model, QString(), QVSuggestNameForNew());
}

std::optional<QStringList> PrintShortcutClass::pasteboardTypes() const
{
    return QStringList {QVPasteboardFiles::filesType()};
}

QList<int> PrintShortcutClass::modelsIDForPasteboard(const QMimeData *pasteboard) const
{
    const QStringList files = QVPasteboardFiles::files(pasteboard);
    if (files.isEmpty())
        return {};
    for (const QString &file : files) {
        // One item that is not a plain folder withdraws the offer for the whole drop.
        if (QVAction::host()->typeForTargetPath(file) != kFolderKind)
            return {};
    }
    return {PrintShortcutData::kModelFolder};
}

QVariantList PrintShortcutClass::newDatasWithPasteboardForAction(const QMimeData *pasteboard, int model) const
{
    if (model != PrintShortcutData::kModelFolder)
        return {};
    // The switch is read once before the loop because it depends on whether Ctrl is held at that
    // moment; all actions of one drop are thus named, or left unnamed, alike.
    const bool suggest = QVSuggestNameForNew();
    QVariantList actions;
    for (const QString &file : QVPasteboardFiles::files(pasteboard)) {
        // Unlike modelsIDForPasteboard(), this skips items that are not folders and still makes
        // actions for the rest, in the dropped order.
        if (QVAction::host()->typeForTargetPath(file) == kFolderKind)
            actions << newData(model, file, suggest);
    }
    return actions;
}
