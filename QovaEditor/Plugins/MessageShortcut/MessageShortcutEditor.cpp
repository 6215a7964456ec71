// The editor half of the message family: two texts and two buttons, each button with what it
// does. The name follows no parameter.
#include "MessageShortcutData.h"

#include <PluginExport.h>
#include <QVEditorAction.h>

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMessageEditor, "qova.plugins.message")

namespace {

// The spellings must match those in MessageShortcutData.cpp, whose constants have internal linkage
// and cannot be used here; otherwise the engine would not find what the editor stores.
const QString kMessage1 = QStringLiteral("Message1");
const QString kMessage2 = QStringLiteral("Message2");
const QString kButton1 = QStringLiteral("Button1");
const QString kButton2 = QStringLiteral("Button2");
const QString kButtonAction1 = QStringLiteral("ButtonAction1");
const QString kButtonAction2 = QStringLiteral("ButtonAction2");

class MessageShortcut : public QVEditorAction
{
public:
    MessageShortcut()
        : QVEditorAction(lcMessageEditor())
    {
    }

protected:
    bool engineRunsActions() const override { return true; }

    // The keys are the ones makeView() binds its controls to, so a control added there needs its
    // entry here too.
    QVariantMap readStoredValues(const QVActionData &data, int) const override
    {
        return {{kMessage1, data.string(kMessage1)}, {kMessage2, data.string(kMessage2)},
            {kButton1, data.string(kButton1)}, {kButton2, data.string(kButton2)},
            {kButtonAction1, int(data.integer(kButtonAction1))}, {kButtonAction2, int(data.integer(kButtonAction2))}};
    }

    QWidget *makeView(QWidget *parent) override
    {
        // The layout and the controls become children of view and are deleted with it; view itself
        // belongs to parent, if there is one.
        auto *view = new QWidget(parent);
        auto *form = new QFormLayout(view);
        // Adds one labelled text row bound to key. The label without its colon doubles as the
        // accessible name, and undo is the wording with a %1 place that goes with undoKey.
        auto field = [&](const QString &key, const QString &label, const QString &undoKey, const QString &undo) {
            auto *edit = new QLineEdit(view);
            edit->setAccessibleName(label);
            form->addRow(label + u':', edit);
            bindLineEdit(key, edit, undoKey, undo);
            return edit;
        };
        // Adds one labelled pop-up bound to key. Each item carries its ButtonAction value as item
        // data, so the value does not depend on the item's position or translated title.
        auto popUp = [&](const QString &key, const QString &label, const QString &undoKey, const QString &undo) {
            auto *box = new QComboBox(view);
            box->setAccessibleName(label);
            box->addItem(
                text(QStringLiteral("ButtonAction0"), QStringLiteral("Continue")), MessageShortcutData::ButtonContinue);
            // Here "ButtonAction1" is the text key of the choice with value 1, not the data key of
            // the first button, although both are spelled alike.
            box->addItem(
                text(QStringLiteral("ButtonAction1"), QStringLiteral("Stop")), MessageShortcutData::ButtonStop);
            form->addRow(label + u':', box);
            bindPopUp(key, box, undoKey, undo);
        };
        // Rows appear in the order of these calls, and Qt's default tab order follows creation, so
        // each pop-up comes right after the title of its button.
        field(kMessage1, text(QStringLiteral("TitreMessage"), QStringLiteral("Message")),
            QStringLiteral("AnnulerModifierMessage1"), QStringLiteral("Change Message to %1"));
        field(kMessage2, text(QStringLiteral("TexteMessage"), QStringLiteral("Informative text")),
            QStringLiteral("AnnulerModifierMessage2"), QStringLiteral("Change Text to %1"));
        field(kButton1, text(QStringLiteral("Bouton1"), QStringLiteral("First button")),
            QStringLiteral("AnnulerModifierBouton1"), QStringLiteral("Change First Button to %1"));
        popUp(kButtonAction1, text(QStringLiteral("ActionBouton1"), QStringLiteral("First button does")),
            QStringLiteral("AnnulerModifierAction1"), QStringLiteral("Change First Button Action to %1"));
        field(kButton2, text(QStringLiteral("Bouton2"), QStringLiteral("Second button")),
            QStringLiteral("AnnulerModifierBouton2"), QStringLiteral("Change Second Button to %1"));
        popUp(kButtonAction2, text(QStringLiteral("ActionBouton2"), QStringLiteral("Second button does")),
            QStringLiteral("AnnulerModifierAction2"), QStringLiteral("Change Second Button Action to %1"));
        return view;
    }

    // Titles are trimmed before the test, so one made of spaces is refused like an empty one. The
    // alert explains the refusal before false is returned.
    bool canValidate() override
    {
        // An alert needs a button that closes it.
        if (!withTypedFirstButton().trimmed().isEmpty())
            return true;
        alert(QStringLiteral("ImpossibleValider"), QStringLiteral("The action cannot be saved"),
            QStringLiteral("Bouton1Vide"), QStringLiteral("The first button needs a title."));
        return false;
    }

private:
    // Gives an empty string when there is no edited data or no such key, which canValidate()
    // treats as a missing title.
    QString withTypedFirstButton() const
    {
        const auto data = editedDataValue();
        return data ? data->value(kButton1).toString() : QString();
    }
};

} // namespace

// The engine half defines this same member for its own MessageShortcut, so the two source files
// must not be linked into one binary.
std::shared_ptr<QVAction> MessageShortcutClass::createInstance() const
{
    return std::make_shared<MessageShortcut>();
}

QOVA_REGISTER_PLUGIN(MessageShortcut, registry, bundle)
{
    return registry.registerClass(std::make_shared<MessageShortcutClass>());
}
