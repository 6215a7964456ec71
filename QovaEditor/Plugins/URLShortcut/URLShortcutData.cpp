/*
 * Supplies the data, names and images of new address actions. Fresh and pasted actions both go
 * through newData(), which joins the class's basic dictionary with the parameters from
 * dataForAction() and, if wanted, a name from nameForAction(). For pasted text the two pasteboard
 * methods divide the work: one says which models suit the text, the other builds the action.
 */
#include "URLShortcutData.h"

#include "URLAddress.h"

#include <QVNameSuggestion.h>
#include <QVPasteboardFiles.h>

QVariantMap URLShortcutData::dataForAction(int model, const QString &address)
{
    switch (model) {
    case kModelOpen:
        return {{"Action", kModelOpen}, {"Address", address}, {"Application", QString()}};
    case kModelMail:
        return {{"Action", kModelMail}, {"Address", address}, {"Application", QString()}, {"Subject", QString()},
            {"Message", QString()}};
    default:
        return {};
    }
}

URLShortcutClass::URLShortcutClass()
    : QVActionClass(QStringLiteral("URLShortcut"), QStringLiteral("QVAction"))
{
}

QString URLShortcutClass::nameOfImageForModelID(int model) const
{
    switch (model) {
    case URLShortcutData::kModelOpen:
        return QStringLiteral("URL.tiff");
    case URLShortcutData::kModelMail:
        return QStringLiteral("mailto.tiff");
    default:
        return {};
    }
}

QString URLShortcutClass::nameForAction(int model, const QString &address) const
{
    switch (model) {
    case URLShortcutData::kModelOpen:
        return localizedString(QStringLiteral("ActionName1"), QStringLiteral("Open %1"))
            .arg(URLAddress::nameComponent(address));
    case URLShortcutData::kModelMail:
        return localizedString(QStringLiteral("ActionName2"), QStringLiteral("Mail to %1")).arg(address);
    default:
        return {};
    }
}

QVariantMap URLShortcutClass::newData(int model, const QString &address, bool suggest) const
{
    QVariantMap dict = newDataForClass();
    dict.insert(QStringLiteral("actiondata"), URLShortcutData::dataForAction(model, address));
    // Category 0 means an unknown model, for which nameForAction() has only an empty text; the
    // name from the class's dictionary is then left untouched.
    if (suggest && URLShortcutData::categoryOfAction(model) != 0)
        dict.insert(QStringLiteral("actionname"), nameForAction(model, address));
    return dict;
}

QVariantMap URLShortcutClass::newDataForAction(int model) const
{
    // Opening starts from a prefix the user can complete, and one that already parses; a mail
    // starts empty.
    const QString address = model == URLShortcutData::kModelOpen ? QStringLiteral("http://www.") : QString();
    return newData(model, address, QVSuggestNameForNew());
}

std::optional<QStringList> URLShortcutClass::pasteboardTypes() const
{
    return QStringList {QVPasteboardFiles::stringType()};
}

QList<int> URLShortcutClass::modelsIDForPasteboard(const QMimeData *pasteboard) const
{
    // Relative references parse as well, so a single bare word is enough to offer the open action.
    // Mail is not proposed from here.
    if (QVPasteboardFiles::hasString(pasteboard) && URLAddress::parses(pasteboard->text()))
        return {URLShortcutData::kModelOpen};
    return {};
}

QVariantList URLShortcutClass::newDatasWithPasteboardForAction(const QMimeData *pasteboard, int model) const
{
    if (!QVPasteboardFiles::hasString(pasteboard) || URLShortcutData::categoryOfAction(model) == 0)
        return {};
    // The text goes in as it is, without a parse check, so a caller that asks for the mail model
    // can pass any string.
    return {newData(model, pasteboard->text(), QVSuggestNameForNew())};
}
