// The editor half of the typing family: the text, the date format or the text file to type,
// and the typing speed.
#include "KeyboardShortcutData.h"

#include <PluginExport.h>
#include <QVDateFormatField.h>
#include <QVEPathPullDown.h>
#include <QVFileEditorAction.h>
#include <QVFileReference.h>

#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QSpinBox>

Q_LOGGING_CATEGORY(lcKeyboardEditor, "qova.plugins.keyboard")

namespace {

const QString kText = QStringLiteral("Text");
const QString kPath = QStringLiteral("Path");
const QString kCharSecond = QStringLiteral("CharSecond");

// Edits models 1 to 4 with one class: model 1 has a text, 2 a date format, 3 a file path, and 4
// the speed alone. Fields that a model doesn't have stay null pointers, so the methods below test
// them before use.
class KeyboardShortcut : public QVFileEditorAction
{
public:
    KeyboardShortcut()
        : QVFileEditorAction(lcKeyboardEditor(), 3)
    {
    }

    // Only model 3 depends on something outside the action, so the others count as valid whatever
    // they hold, even an empty text.
    bool isValid() const override { return modelID() != 3 || QVFileReference::existsAt(bestPath()); }

    QString notValidString() const override
    {
        if (isValid())
            return {};
        return text(QStringLiteral("FichierNonValide"), QStringLiteral("The file %1 cannot be found.")).arg(bestPath());
    }

    // A file that exists gives its own icon, and a missing one the unknown icon, by the same test
    // as isValid().
    QImage imageValueWithSize(int size) const override
    {
        if (modelID() != 3)
            return QVEditorAction::imageValueWithSize(size);
        const QString path = bestPath();
        return QVFileReference::existsAt(path) ? host()->iconImageForPathWithSize(path, size)
                                               : unknownIconWithSize(size);
    }

protected:
    // Reads just the keys the model uses: model 4 gets the speed and nothing else.
    QVariantMap readStoredValues(const QVActionData &data, int model) const override
    {
        QVariantMap values {{kCharSecond, int(data.integer(kCharSecond))}};
        if (model == 1 || model == 2)
            values.insert(kText, data.string(kText));
        if (model == 3)
            values.insert(kPath, data.string(kPath));
        return values;
    }

    // The path offered for editing is bestPath(), the one isValid() checks, in place of the stored
    // string.
    QVariantMap valuesToEdit() override
    {
        QVariantMap values = editedValues();
        if (modelID() == 3)
            values.insert(kPath, bestPath());
        return values;
    }

    // Builds the model's own field first, then the speed field that all four models share; model 4
    // falls to the default case and shows only the speed.
    QWidget *makeView(QWidget *parent) override
    {
        auto *view = new QWidget(parent);
        auto *form = new QFormLayout(view);
        switch (modelID()) {
        case 1:
            // Filled once here and not bound to a key as the date and speed are; valuesToCommit()
            // reads the text back.
            m_text = new QPlainTextEdit(view);
            m_text->setAccessibleName(text(QStringLiteral("Texte"), QStringLiteral("Text to type")));
            m_text->setPlainText(edited(kText).toString());
            form->addRow(m_text->accessibleName() + u':', m_text);
            break;
        case 2: {
            auto *date = new QVDateFormatField(
                [this](const QString &key, const QString &english) { return text(key, english); }, view);
            form->addRow(date->field()->accessibleName() + u':', date);
            bindLineEdit(kText, date->field(), QStringLiteral("AnnulerModifierDate"),
                QStringLiteral("Change Date Format to %1"));
            break;
        }
        case 3: {
            m_pathButton = new QVEPathPullDown(view);
            m_pathButton->setAccessibleName(text(QStringLiteral("Fichier"), QStringLiteral("Text file")));
            QAction *choose = m_pathButton->addOwnerItem(text(QStringLiteral("Choisir"), QStringLiteral("Choose…")));
            // The button is the connection's context, so the slot goes when the button does.
            QObject::connect(choose, &QAction::triggered, m_pathButton, [this] { chooseFile(); });
            m_pathButton->setPath(edited(kPath).toString());
            form->addRow(m_pathButton->accessibleName() + u':', m_pathButton);
            break;
        }
        default:
            break;
        }
        m_speed = new QSpinBox(view);
        // Since valuesToCommit() stores what this box holds, a committed speed lies between 1 and
        // 1000 whenever the view exists.
        m_speed->setRange(1, 1000);
        m_speed->setAccessibleName(text(QStringLiteral("Vitesse"), QStringLiteral("Characters per second")));
        form->addRow(m_speed->accessibleName() + u':', m_speed);
        bindInteger(
            kCharSecond, m_speed, QStringLiteral("AnnulerModifierVitesse"), QStringLiteral("Change Speed to %1"));
        return view;
    }

    // Just the path button is refreshed by hand here; it is null for the models without a file.
    void showValue(const QString &key) override
    {
        if (key == kPath && m_pathButton)
            m_pathButton->setPath(edited(kPath).toString());
    }

    // Only a chosen file renames the action; the text renames it when its editing ends.
    std::optional<QString> suggestedName(const QVariantMap &values) const override
    {
        // This compares the incoming values with those still being edited, so it must run before
        // the new path is taken over; the same path gives no new name.
        if (modelID() != 3 || values.value(kPath) == edited(kPath))
            return std::nullopt;
        return static_cast<const KeyboardShortcutClass &>(*actionClass())
            .nameForAction(modelID(), QString(), values.value(kPath).toString());
    }

    // Starts from the edited values, so a date format or a path passes through, then lets the live
    // fields override them. Without a view both pointers are null and the edited values stand
    // alone.
    QVariantMap valuesToCommit() const override
    {
        QVariantMap values = editedValues();
        if (m_text)
            values.insert(kText, m_text->toPlainText());
        // A speed typed and not yet left is the speed OK stores.
        if (m_speed)
            values.insert(kCharSecond, m_speed->value());
        return values;
    }

private:
    void chooseFile()
    {
        const std::optional<QString> path = host()->getDocumentOfTypesFromPath(
            {QStringLiteral("txt"), QStringLiteral("rtf"), QStringLiteral("rtfd"), QStringLiteral("'TEXT'")},
            edited(kPath).toString());
        if (!path)
            return;
        // The step's title carries the file name without its folders: "/home/a/letter.txt" gives
        // "Change File to letter.txt".
        modify(kPath, *path,
            undoTitle(QStringLiteral("AnnulerModifierFichier"), QStringLiteral("Change File to %1"),
                QFileInfo(*path).fileName()),
            true);
        setPossibleImageValue(host()->iconImageForPathWithSize(*path, 32));
    }

    // The view owns these widgets; QPointer turns null when they are deleted with it.
    QPointer<QPlainTextEdit> m_text;
    QPointer<QSpinBox> m_speed;
    QPointer<QVEPathPullDown> m_pathButton;
};

} // namespace

std::shared_ptr<QVAction> KeyboardShortcutClass::createInstance() const
{
    return std::make_shared<KeyboardShortcut>();
}

QOVA_REGISTER_PLUGIN(KeyboardShortcut, registry, bundle)
{
    return registry.registerClass(std::make_shared<KeyboardShortcutClass>());
}
