#pragma once

#include <QVActionClass.h>

#include <QString>
#include <QStringList>
#include <QVariantMap>

/// The parameters of a message action ("actiondata"), shared by both halves of the family: two
/// texts and up to two buttons, each with what it does ("ButtonAction1", "ButtonAction2").
struct MessageShortcutData
{
    static constexpr int kFamily = 1009;
    static constexpr int kModelMessage = 1;

    /// What a button does: the tags of the editor's button-action pop-ups.
    enum ButtonAction {
        ButtonContinue = 0, ///< the action ends without error: the shortcut goes on
        ButtonStop = 1, ///< the action fails, so the shortcut does what it does on failure
    };

    int action = 0;
    QString message1;
    QString message2;
    QString button1;
    QString button2;
    int buttonAction1 = ButtonContinue;
    int buttonAction2 = ButtonContinue;

    /// Reads the keys of model 1; wrong types read as empty and are listed in problems.
    static MessageShortcutData fromActionData(const QVariantMap &data, QStringList *problems = nullptr);
    static int categoryOfAction(int model) { return model == kModelMessage ? 1 : 0; }
    /// The data of a new action: "Button1" "OK", the rest empty or 0.
    static QVariantMap dataForAction(int model);
};

/// The class operations of the message family, the same in both halves. Each half supplies
/// createInstance() with its own MessageShortcut.
class MessageShortcutClass : public QVActionClass
{
public:
    MessageShortcutClass();

    std::shared_ptr<QVAction> createInstance() const override;
    int familyID() const override { return MessageShortcutData::kFamily; }
    QList<int> modelsID() const override { return {MessageShortcutData::kModelMessage}; }
    int categoryOfAction(int model) const override { return MessageShortcutData::categoryOfAction(model); }
    QString nameOfImageForModelID(int model) const override;
    QVariantMap newDataForAction(int model) const override;
    /// "ActionName1" for model 1 (the name follows no parameter); empty otherwise.
    QString nameForAction(int model) const;
};
