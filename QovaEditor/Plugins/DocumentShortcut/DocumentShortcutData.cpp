/*
 * Turns a document action's stored parameters into a typed struct and builds the parameters of new
 * actions. Reading, the category and new data each pass the model through currentModel() first, so
 * their switches and comparisons name only the current numbers. The class operations build on
 * these functions: a new action's dictionary starts from newDataForClass() and gets the model's
 * data and, where wanted, a suggested name.
 */
#include "DocumentShortcutData.h"

#include <QVAction.h>
#include <QVActionData.h>
#include <QVNameSuggestion.h>

namespace {
const QString kAction = QStringLiteral("Action");
const QString kDocPath = QStringLiteral("DocPath");
const QString kDocFSRef = QStringLiteral("DocFSRef");
const QString kAppName = QStringLiteral("AppName");
const QString kOrder = QStringLiteral("Order");
} // namespace

int DocumentShortcutData::currentModel(int stored)
{
    if (stored == 1)
        return kModelOpen;
    if (stored == 4)
        return kModelSelection;
    return stored;
}

DocumentShortcutData DocumentShortcutData::fromActionData(const QVariantMap &data, QStringList *problems)
{
    const QVActionData reader(data, problems);
    DocumentShortcutData d;
    d.action = currentModel(int(reader.integer(kAction)));
    switch (d.action) {
    case kModelOpen:
        d.docPath = reader.string(kDocPath);
        d.docFSRef = reader.data(kDocFSRef);
        d.appName = reader.string(kAppName);
        break;
    case kModelRecent:
        d.order = int(reader.integer(kOrder));
        break;
    case kModelSelection:
        d.appName = reader.string(kAppName);
        break;
    // A model outside the family keeps just its number; the other fields stay at their defaults.
    default:
        break;
    }
    return d;
}

int DocumentShortcutData::categoryOfAction(int model)
{
    const int current = currentModel(model);
    return current == kModelOpen || current == kModelRecent || current == kModelSelection ? 1 : 0;
}

QVariantMap DocumentShortcutData::dataForAction(int model)
{
    switch (currentModel(model)) {
    case kModelOpen:
        return {{kAction, kModelOpen}, {kDocPath, QString()}, {kDocFSRef, QByteArray()}, {kAppName, QString()}};
    case kModelRecent:
        return {{kAction, kModelRecent}, {kOrder, 0}};
    case kModelSelection:
        return {{kAction, kModelSelection}, {kAppName, QString()}};
    default:
        // An unknown number is stored as given, with no other key.
        return {{kAction, model}};
    }
}

DocumentShortcutClass::DocumentShortcutClass()
    : QVActionClass(QStringLiteral("DocumentShortcut"), QStringLiteral("QVAction"))
{
}

QString DocumentShortcutClass::nameOfImageForModelID(int model) const
{
    // Going by the category gives the older numbers 1 and 4 the picture too; category 0 gets an
    // empty name.
    return DocumentShortcutData::categoryOfAction(model) ? QStringLiteral("document.tiff") : QString();
}

QVariantMap DocumentShortcutClass::newDataForAction(int model) const
{
    QVariantMap dict = newDataForClass();
    dict.insert(QStringLiteral("actiondata"), DocumentShortcutData::dataForAction(model));
    const QString name = localizedString(QStringLiteral("ActionName%1").arg(model));
    // With suggestions off or no text found, whatever newDataForClass() put under "actionname"
    // stays.
    if (QVSuggestNameForNew() && !name.isEmpty())
        dict.insert(QStringLiteral("actionname"), name);
    return dict;
}
