/*
 * Turns the stored dictionary of a message action into a MessageShortcutData, builds the
 * dictionary a new action starts with, and supplies the image, name and new data of the action
 * class. Reading and building share the key constants below, so a key changed there changes in
 * both directions. newDataForAction() wraps the result of dataForAction() under "actiondata".
 */
#include "MessageShortcutData.h"

#include <QVAction.h>
#include <QVActionData.h>
#include <QVNameSuggestion.h>

namespace {
const QString kAction = QStringLiteral("Action");
const QString kMessage1 = QStringLiteral("Message1");
const QString kMessage2 = QStringLiteral("Message2");
const QString kButton1 = QStringLiteral("Button1");
const QString kButton2 = QStringLiteral("Button2");
const QString kButtonAction1 = QStringLiteral("ButtonAction1");
const QString kButtonAction2 = QStringLiteral("ButtonAction2");
} // namespace

MessageShortcutData MessageShortcutData::fromActionData(const QVariantMap &data, QStringList *problems)
{
    const QVActionData reader(data, problems);
    MessageShortcutData d;
    d.action = int(reader.integer(kAction));
    // For another model, say 5, the texts stay empty and both buttons continue, but action keeps
    // the 5, so the engine can name it in its error.
    if (categoryOfAction(d.action) == 1) {
        d.message1 = reader.string(kMessage1);
        d.message2 = reader.string(kMessage2);
        d.button1 = reader.string(kButton1);
        d.button2 = reader.string(kButton2);
        d.buttonAction1 = int(reader.integer(kButtonAction1));
        d.buttonAction2 = int(reader.integer(kButtonAction2));
    }
    return d;
}

QVariantMap MessageShortcutData::dataForAction(int model)
{
    if (model != kModelMessage)
        return {};
    // "OK" is filled in because the editor refuses to save a message whose first button has no
    // title.
    return {{kAction, kModelMessage}, {kMessage1, QString()}, {kMessage2, QString()}, {kButton1, QStringLiteral("OK")},
        {kButton2, QString()}, {kButtonAction1, 0}, {kButtonAction2, 0}};
}

MessageShortcutClass::MessageShortcutClass()
    : QVActionClass(QStringLiteral("MessageShortcut"), QStringLiteral("QVAction"))
{
}

QString MessageShortcutClass::nameOfImageForModelID(int model) const
{
    return model == MessageShortcutData::kModelMessage ? QStringLiteral("message.tiff") : QString();
}

QString MessageShortcutClass::nameForAction(int model) const
{
    return model == MessageShortcutData::kModelMessage ? localizedString(QStringLiteral("ActionName1")) : QString();
}

QVariantMap MessageShortcutClass::newDataForAction(int model) const
{
    QVariantMap dict = newDataForClass();
    dict.insert(QStringLiteral("actiondata"), MessageShortcutData::dataForAction(model));
    const QString name = nameForAction(model);
    // An empty name is left out rather than stored, as for model 2, which has none.
    if (QVSuggestNameForNew() && !name.isEmpty())
        dict.insert(QStringLiteral("actionname"), name);
    return dict;
}
