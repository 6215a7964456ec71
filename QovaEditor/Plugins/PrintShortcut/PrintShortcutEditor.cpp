// The editor half of the printing family: an editable list of the system's printers, and for
// the folder model the folder to print.
#include "PrintShortcutData.h"
#include "PrinterNames.h"

#include <PluginExport.h>
#include <QVEPathPullDown.h>
#include <QVEditorAction.h>
#include <QVFileReference.h>

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QLoggingCategory>

// One category for the whole plug-in: the constructor below hands it to the base class.
Q_LOGGING_CATEGORY(lcPrintEditor, "qova.plugins.print")

namespace {

const QString kPrinter = QStringLiteral("Printer");
const QString kPath = QStringLiteral("Path");
const QString kFSRef = QStringLiteral("FSRef");

// The stored values come in through readStoredValues(), the view edits them under kPrinter and
// kPath, and committed() writes the folder back through m_folder. Model 2 has neither value,
// models 1 and 3 have a printer, and model 4 has a printer and a folder.
class PrintShortcut : public QVEditorAction
{
public:
    PrintShortcut()
        : QVEditorAction(lcPrintEditor())
        , m_folder(QVFileReference::Form::Folder, kPath, kFSRef)
    {
    }

    bool initWithDictionaryInEditor(const QVariantMap &dictionary) override
    {
        // The base goes first because m_folder reads workingData(); a dictionary the base refuses
        // leaves m_folder as it was.
        if (!QVEditorAction::initWithDictionaryInEditor(dictionary))
            return false;
        m_folder.read(workingData());
        return true;
    }

    bool isValid() const override { return validity().valid; }

    QString notValidString() const override
    {
        // Taken once, so that the verdict and the reason come from the same look at the printers
        // and the folder.
        const PrinterNames::Validity v = validity();
        if (v.valid)
            return {};
        // The reason key is also the key of the translated text. PrinterNames::validity() gives
        // two reasons, so whatever is not the folder is the printer.
        const QString format = v.reasonKey == QLatin1String("CheminNonValide")
            ? text(v.reasonKey, QStringLiteral("The folder %1 cannot be found."))
            : text(v.reasonKey, QStringLiteral("The printer %1 is not available."));
        return format.arg(v.reasonArgument);
    }

protected:
    QVariantMap readStoredValues(const QVActionData &data, int model) const override
    {
        QVariantMap values;
        if (model != 2)
            values.insert(kPrinter, data.string(kPrinter));
        if (model == PrintShortcutData::kModelFolder)
            values.insert(kPath, data.string(kPath));
        return values;
    }

    QVariantMap valuesToEdit() override
    {
        QVariantMap values = editedValues();
        // The best path replaces the stored one, so the view opens on the same folder that
        // validity() tests.
        if (modelID() == PrintShortcutData::kModelFolder)
            values.insert(kPath, m_folder.bestPath(workingData()));
        return values;
    }

    QWidget *makeView(QWidget *parent) override
    {
        auto *view = new QWidget(parent);
        auto *form = new QFormLayout(view);
        // Nothing to edit here, so the form stays empty. Returning now also keeps the printer
        // field from being bound to a value that readStoredValues() leaves out for this model.
        if (modelID() == 2)
            return view;
        auto *printers = new QComboBox(view);
        printers->setEditable(true);
        // Without this, pressing Enter on a typed name would add it to the list, which is meant to
        // show the system's printers.
        printers->setInsertPolicy(QComboBox::NoInsert);
        const QString label = text(QStringLiteral("Imprimante"), QStringLiteral("Printer"));
        printers->setAccessibleName(label);
        printers->lineEdit()->setAccessibleName(label);
        // The list as the system gives it now, at every edit.
        printers->addItems(PrinterNames::shared().currentNames());
        form->addRow(label + u':', printers);
        // The text shown is the text stored: OK takes the field as it reads then.
        bindLineEdit(kPrinter, printers->lineEdit(), QStringLiteral("AnnulerModifierImprimante"),
            QStringLiteral("Change Printer to %1"));
        // The signal comes from the user's choice, not from a change made by code.
        // QLineEdit::setText() does not emit textEdited, so the chosen name is also passed to
        // modify() here.
        QObject::connect(printers, &QComboBox::activated, printers, [this, printers](int index) {
            const QString name = printers->itemText(index);
            printers->lineEdit()->setText(name);
            modify(kPrinter, name,
                undoTitle(QStringLiteral("AnnulerModifierImprimante"), QStringLiteral("Change Printer to %1"), name));
        });
        if (modelID() == PrintShortcutData::kModelFolder) {
            m_pathButton = new QVEPathPullDown(view);
            m_pathButton->setAccessibleName(text(QStringLiteral("Dossier"), QStringLiteral("Folder")));
            QAction *choose = m_pathButton->addOwnerItem(text(QStringLiteral("Choisir"), QStringLiteral("Choose…")));
            // The button is the connection's context, so the connection ends when the view is
            // deleted.
            QObject::connect(choose, &QAction::triggered, m_pathButton, [this] { chooseFolder(); });
            form->addRow(m_pathButton->accessibleName() + u':', m_pathButton);
            m_pathButton->setPath(edited(kPath).toString());
        }
        return view;
    }

    void showValue(const QString &key) override
    {
        // The button is made for model 4 only, and the QPointer becomes null when the view is
        // deleted, so a value can be shown with no button there.
        if (key == kPath && m_pathButton)
            m_pathButton->setPath(edited(kPath).toString());
    }

    std::optional<QString> suggestedName(const QVariantMap &values) const override
    {
        // The cast gives access to the nameForAction() that takes a printer and a folder. It holds
        // as long as these actions are made by PrintShortcutClass, the class registered below.
        return static_cast<const PrintShortcutClass &>(*actionClass())
            .nameForAction(modelID(), values.value(kPrinter).toString(), values.value(kPath).toString());
    }

    void committed(QVariantMap &workingData) override
    {
        if (modelID() == PrintShortcutData::kModelFolder) {
            // The order matters: commit() puts the chosen path into the data, then read() reloads
            // the reference from it, so that later bestPath() calls start from what was just
            // committed. The parameter hides the method of the same name.
            m_folder.commit(workingData.value(kPath).toString(), workingData);
            m_folder.read(workingData);
        }
    }

private:
    PrinterNames::Validity validity() const
    {
        QString folder;
        // Stays true for models without a folder, which have nothing to look for on disk.
        bool exists = true;
        if (modelID() == PrintShortcutData::kModelFolder) {
            // bestPath() is called here on the non-const member and working data, which a const
            // method cannot reach. The cast is defined because createInstance() makes the object
            // non-const.
            auto &self = const_cast<PrintShortcut &>(*this);
            folder = self.m_folder.bestPath(self.workingData());
            exists = QFileInfo(folder).isDir();
        }
        // Uses the cached names, unlike the view's list, since validity is asked for far more
        // often than a view is made.
        return PrinterNames::validity(
            modelID(), stored(kPrinter).toString(), folder, exists, PrinterNames::shared().namesForCheck());
    }

    void chooseFolder()
    {
        const std::optional<QString> folder = host()->getFolderFromPath(edited(kPath).toString());
        // No folder was chosen: the value stays and no undo step is made.
        if (!folder)
            return;
        // Choosing the folder again is a step too.
        modify(kPath, *folder,
            undoTitle(QStringLiteral("AnnulerModifierDossier"), QStringLiteral("Change Folder to %1"),
                QFileInfo(*folder).fileName()),
            true);
    }

    QVFileReference m_folder;
    QPointer<QVEPathPullDown> m_pathButton;
};

} // namespace

// Defined here because PrintShortcut is visible in this file only.
std::shared_ptr<QVAction> PrintShortcutClass::createInstance() const
{
    return std::make_shared<PrintShortcut>();
}

QOVA_REGISTER_PLUGIN(PrintShortcut, registry, bundle)
{
    return registry.registerClass(std::make_shared<PrintShortcutClass>());
}
