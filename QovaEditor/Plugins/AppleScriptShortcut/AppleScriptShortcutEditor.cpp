// The editor half of the script family. This system has no script language: a script text is
// kept as typed, compiled scripts from another system are kept byte for byte, and nothing is
// compiled, checked or run here.
#include "AppleScriptShortcutData.h"

#include <PluginExport.h>
#include <QVEPathPullDown.h>
#include <QVFileEditorAction.h>
#include <QVFileReference.h>

#include <QDesktopServices>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

Q_LOGGING_CATEGORY(lcScriptEditor, "qova.plugins.script")

namespace {

// These must stay equal to the keys that AppleScriptShortcutData::dataForAction() writes, since
// the editor reads the same dictionaries.
const QString kSource = QStringLiteral("Source");
const QString kCompiled = QStringLiteral("CompiledScript");
const QString kPath = QStringLiteral("Path");

// Edits one script action, with a view that depends on the model. A chosen file goes through
// modify() at once and comes back to the button by showValue(). A typed text stays in its widget
// until valuesToCommit() compares it with the stored one.
class AppleScriptShortcut : public QVFileEditorAction
{
public:
    AppleScriptShortcut()
        : QVFileEditorAction(lcScriptEditor(), 2)
    {
    }

    bool isValid() const override
    {
        // A script text is valid even when empty, as nothing outside the action can go missing.
        if (modelID() != 2)
            return true;
        const QFileInfo info(bestPath());
        return info.exists() && info.isReadable();
    }

    QString notValidString() const override
    {
        if (modelID() != 2 || QFileInfo::exists(bestPath()))
            return {};
        return text(QStringLiteral("ScriptNonValide"), QStringLiteral("The script %1 cannot be found."))
            .arg(bestPath());
    }

protected:
    QVariantMap readStoredValues(const QVActionData &data, int model) const override
    {
        // The compiled bytes are left out of the edited values, so makeView() has to look them up
        // in workingData() and valuesToCommit() adds their key only to clear them.
        if (model == 1)
            return {{kSource, data.string(kSource)}};
        return {{kPath, data.string(kPath)}};
    }

    QVariantMap valuesToEdit() override
    {
        QVariantMap values = editedValues();
        // Editing starts from the path bestPath() finds, which may differ from the stored one, so
        // the button, the Edit item and the file panel all begin there.
        if (modelID() == 2)
            values.insert(kPath, bestPath());
        return values;
    }

    QWidget *makeView(QWidget *parent) override
    {
        auto *view = new QWidget(parent);
        auto *form = new QFormLayout(view);
        if (modelID() == 1) {
            m_text = new QPlainTextEdit(view);
            m_text->setAccessibleName(text(QStringLiteral("Script"), QStringLiteral("Script")));
            m_text->setPlainText(edited(kSource).toString());
            form->addRow(m_text->accessibleName() + u':', m_text);
            // With compiled bytes the stored source is normally empty, so this read-only row tells
            // the user that the blank text field does not mean an empty script.
            if (!workingData().value(kCompiled).toByteArray().isEmpty()) {
                auto *kept = new QLineEdit(
                    text(QStringLiteral("ScriptCompileGarde"),
                        QStringLiteral("A compiled script is kept as it is; typing a text here replaces it.")),
                    view);
                kept->setReadOnly(true);
                kept->setAccessibleName(text(QStringLiteral("ScriptCompile"), QStringLiteral("Compiled script")));
                form->addRow(kept->accessibleName() + u':', kept);
            }
            auto *check = new QPushButton(text(QStringLiteral("Verifier"), QStringLiteral("Check")), view);
            check->setAccessibleName(check->text());
            auto *answer = new QLabel(view);
            answer->setAccessibleName(text(QStringLiteral("Verification"), QStringLiteral("Check result")));
            answer->setWordWrap(true);
            // The label is the connection's context object, so the connection ends when the label
            // is destroyed.
            QObject::connect(check, &QPushButton::clicked, answer, [this, answer] {
                answer->setText(text(QStringLiteral("ScriptGarde"),
                    QStringLiteral("Scripts are kept, not checked: this system has no script language.")));
            });
            form->addRow(check, answer);
            return view;
        }
        m_pathButton = new QVEPathPullDown(view);
        m_pathButton->setAccessibleName(text(QStringLiteral("FichierScript"), QStringLiteral("Script file")));
        QAction *choose = m_pathButton->addOwnerItem(text(QStringLiteral("Choisir"), QStringLiteral("Choose…")));
        QAction *edit = m_pathButton->addOwnerItem(text(QStringLiteral("Editer"), QStringLiteral("Edit…")));
        QObject::connect(choose, &QAction::triggered, m_pathButton, [this] { chooseFile(); });
        QObject::connect(edit, &QAction::triggered, m_pathButton, [this] {
            // Opened as a document with its own application, never run.
            QDesktopServices::openUrl(QUrl::fromLocalFile(edited(kPath).toString()));
        });
        m_pathButton->setPath(edited(kPath).toString());
        form->addRow(m_pathButton->accessibleName() + u':', m_pathButton);
        return view;
    }

    void showValue(const QString &key) override
    {
        // The button is null for model 1 and once the view is gone, so both the key and the
        // pointer are tested.
        if (key == kPath && m_pathButton)
            m_pathButton->setPath(edited(kPath).toString());
    }

    std::optional<QString> suggestedName(const QVariantMap &values) const override
    {
        if (modelID() != 2)
            return std::nullopt;
        // The cast relies on AppleScriptShortcutClass::createInstance() being what makes these
        // objects. The name comes from the values passed in, not from the edited ones: a path
        // "/x/Backup.scpt" proposes "Script Backup" with the default text.
        return static_cast<const AppleScriptShortcutClass &>(*actionClass())
            .nameForAction(2, values.value(kPath).toString());
    }

    QVariantMap valuesToCommit() const override
    {
        // The comparison is with the stored text, not with what was typed in between. For a
        // compiled script with an empty source, a field left or made empty again keeps the bytes,
        // while typing "beep" stores "beep" and empties CompiledScript.
        QVariantMap values = editedValues();
        // A new text replaces the script; an untouched one leaves both keys as they were.
        if (m_text && m_text->toPlainText() != stored(kSource).toString()) {
            values.insert(kSource, m_text->toPlainText());
            values.insert(kCompiled, QByteArray());
        }
        return values;
    }

private:
    void chooseFile()
    {
        const std::optional<QString> path
            = host()->getDocumentOfTypesFromPath({QStringLiteral("scpt")}, edited(kPath).toString());
        // Without a chosen path nothing is modified, and the proposed image stays as it was.
        if (!path)
            return;
        modify(kPath, *path,
            undoTitle(QStringLiteral("AnnulerModifierScript"), QStringLiteral("Change Script to %1"),
                QFileInfo(*path).fileName()),
            true);
        // The icon is taken from the newly chosen file, so the image offered for the action
        // follows the path just set.
        setPossibleImageValue(host()->iconImageForPathWithSize(*path, 32));
    }

    // Each pointer is set only by the makeView() branch of its model, and QPointer resets it when
    // the view deletes the widget. Test it before use.
    QPointer<QPlainTextEdit> m_text;
    QPointer<QVEPathPullDown> m_pathButton;
};

} // namespace

// Defined here rather than beside the other class methods because AppleScriptShortcut is in this
// file's unnamed namespace. The data half thus needs no widgets.
std::shared_ptr<QVAction> AppleScriptShortcutClass::createInstance() const
{
    return std::make_shared<AppleScriptShortcut>();
}

QOVA_REGISTER_PLUGIN(AppleScriptShortcut, registry, bundle)
{
    // One shared class object is registered; its createInstance() then makes the separate action
    // objects.
    return registry.registerClass(std::make_shared<AppleScriptShortcutClass>());
}
