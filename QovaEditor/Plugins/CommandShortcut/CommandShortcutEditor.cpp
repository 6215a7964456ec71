// The editor half of the command family: a command text (its own text undo) or a command file
// chosen in a path pull-down, and the terminal switch. The file is opened to be edited as text,
// never started.
#include "CommandShortcutData.h"

#include <DesktopDocuments.h>
#include <PluginExport.h>
#include <QVEPathPullDown.h>
#include <QVEditorAction.h>
#include <QVFileReference.h>

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcCommandEditor, "qova.plugins.command")

namespace {

// These keys repeat the private constants of the data file and must keep the same spelling, or the
// editor would read and write entries that fromActionData() does not know.
const QString kSource = QStringLiteral("Source");
const QString kPath = QStringLiteral("Path");
const QString kFSRef = QStringLiteral("FSRef");
const QString kInTerminal = QStringLiteral("InTerminal");

// Edits one action of either model. The path, its reference and the terminal switch pass through
// the edited values, while the command text stays in its text widget until valuesToCommit()
// collects it. Only one of m_source and m_pullDown is created, depending on the category, so code
// using them must allow for null.
class CommandShortcut : public QVEditorAction
{
public:
    CommandShortcut()
        : QVEditorAction(lcCommandEditor())
    {
    }

    // Only a file action can be invalid, when nothing exists at its current path; a command text
    // counts as valid even when empty.
    bool isValid() const override
    {
        return category() != CommandShortcutData::kModelFile || QVFileReference::existsAt(currentBestPath());
    }
    QString notValidString() const override
    {
        // Validity is tested anew here, so the message follows the state of the disk at the time
        // of the call and is empty once the file is back.
        return isValid()
            ? QString()
            : text(QStringLiteral("CommandNonValide"), QStringLiteral("The command file %1 cannot be found."))
                  .arg(currentBestPath());
    }
    QImage imageValueWithSize(int size) const override
    {
        if (category() != CommandShortcutData::kModelFile)
            return QVEditorAction::imageValueWithSize(size);
        const QString path = currentBestPath();
        // A missing file and a host that returns no icon both end in the unknown icon, so a file
        // action does not show a null image from here.
        const QImage icon = QVFileReference::existsAt(path) ? host()->iconImageForPathWithSize(path, size) : QImage();
        return icon.isNull() ? unknownIconWithSize(size) : icon;
    }

protected:
    bool engineRunsActions() const override { return true; }

    // The reference is left out on purpose of the values read: currentBestPath() takes it from the
    // working data, and valuesToCommit() makes a new one.
    QVariantMap readStoredValues(const QVActionData &data, int model) const override
    {
        QVariantMap values {{kInTerminal, data.boolean(kInTerminal)}};
        if (model == CommandShortcutData::kModelText) {
            values.insert(kSource, data.string(kSource));
        } else {
            values.insert(kPath, data.string(kPath));
        }
        return values;
    }

    QVariantMap valuesToEdit() override
    {
        QVariantMap values = QVEditorAction::valuesToEdit();
        // Replaces the stored path by the place the file has now, so that after a move the
        // pull-down, the chooser and Edit… start from the found file.
        if (category() == CommandShortcutData::kModelFile)
            values.insert(kPath, currentBestPath());
        return values;
    }

    QVariantMap valuesToCommit() const override
    {
        QVariantMap values = editedValues();
        if (category() == CommandShortcutData::kModelText) {
            // Without a text widget, because no view was made or it has been destroyed, the source
            // among the edited values stands.
            if (m_source)
                values.insert(kSource, m_source->toPlainText());
        } else {
            // The reference of the file shown, made now.
            const QString path = values.value(kPath).toString();
            // Path and reference must describe the same file. If an old reference stayed beside a
            // newly chosen path, bestPath() would lead back to the former file as soon as the new
            // one went missing. An empty path clears the reference.
            values.insert(kFSRef, path.isEmpty() ? QByteArray() : host()->FSRefForPath(path));
        }
        return values;
    }

    std::optional<QString> suggestedName(const QVariantMap &values) const override
    {
        // Only a file choice proposes a name; the terminal switch keeps the proposed one.
        if (category() != CommandShortcutData::kModelFile || !m_choosingFile)
            return std::nullopt;
        // The naming method belongs to CommandShortcutClass, not to the base class, hence the
        // cast; if it fails, no name is proposed.
        const auto cls = std::dynamic_pointer_cast<const CommandShortcutClass>(actionClass());
        if (!cls)
            return std::nullopt;
        return cls->nameForActionCommandFile(modelID(), values.value(kPath).toString());
    }

    // Builds the text field or the file pull-down, then the terminal switch common to both. The
    // widgets are children of the view and go away with it.
    QWidget *makeView(QWidget *parent) override
    {
        auto *view = new QWidget(parent);
        auto *layout = new QVBoxLayout(view);
        if (category() == CommandShortcutData::kModelText) {
            m_source = new QPlainTextEdit(view);
            m_source->setAccessibleName(text(QStringLiteral("TitreCommande"), QStringLiteral("Command")));
            m_source->setPlainText(edited(kSource).toString());
            m_source->setMinimumHeight(140);
            layout->addWidget(m_source);
        } else {
            m_pullDown = new QVEPathPullDown(view);
            m_pullDown->setAccessibleName(text(QStringLiteral("FichierCommande"), QStringLiteral("Command file")));
            QAction *choose = m_pullDown->addOwnerItem(text(QStringLiteral("Choisir"), QStringLiteral("Choose…")));
            QAction *edit = m_pullDown->addOwnerItem(text(QStringLiteral("Modifier"), QStringLiteral("Edit…")));
            m_pullDown->setPath(edited(kPath).toString());
            // The menu handlers hold the action weakly: a strong pointer would keep it alive as
            // long as the pull-down exists. Once the action is gone, lock() gives null and the
            // click does nothing.
            const std::weak_ptr<QVAction> weak = weak_from_this();
            QObject::connect(choose, &QAction::triggered, m_pullDown, [weak] {
                if (const auto self = std::static_pointer_cast<CommandShortcut>(weak.lock()))
                    self->modifyPath();
            });
            QObject::connect(edit, &QAction::triggered, m_pullDown, [weak] {
                if (const auto self = std::static_pointer_cast<CommandShortcut>(weak.lock()))
                    self->editCommandFile();
            });
            layout->addWidget(m_pullDown);
        }
        auto *terminal
            = new QCheckBox(text(QStringLiteral("DansTerminal"), QStringLiteral("Run in a terminal window")), view);
        terminal->setAccessibleName(terminal->text());
        bindCheckBox(kInTerminal, terminal, QStringLiteral("AnnulerInTerminal%1"), QStringLiteral("Run in Terminal"),
            QStringLiteral("Run in Background"));
        layout->addWidget(terminal);
        layout->addStretch(1);
        return view;
    }

    void showValue(const QString &key) override
    {
        // Only the path needs showing here, and a text action has no pull-down to show it in.
        if (key != kPath || !m_pullDown)
            return;
        const QString path = edited(kPath).toString();
        m_pullDown->setPath(path);
        // The proposed image changes only when the file exists; for a missing one the previous
        // image stays.
        if (QVFileReference::existsAt(path))
            setPossibleImageValue(host()->iconImageForPathWithSize(path, 32));
    }

public:
    /// Choose…: any text file; a repeated choice is a step too.
    void modifyPath()
    {
        if (!isEdited())
            return;
        const auto chosen = host()->getDocumentOfTypesFromPath(
            {QStringLiteral("txt"), QStringLiteral("rtf"), QStringLiteral("rtfd"), QStringLiteral("'TEXT'")},
            edited(kPath).toString());
        // A cancelled or empty choice leaves path, name and undo steps as they were.
        if (!chosen || chosen->isEmpty())
            return;
        // suggestedName() proposes a name only while this flag is up, so it must enclose the
        // modify() call and be lowered right after; left up, the terminal switch would propose
        // names too.
        m_choosingFile = true;
        modify(kPath, *chosen,
            undoTitle(QStringLiteral("AnnulerModifierCommand"), QStringLiteral("Change Command File to %1"),
                QFileInfo(*chosen).fileName()),
            true);
        m_choosingFile = false;
    }

    /// Edit…: the file opens in the application that edits its type (text/plain's when none):
    /// a desktop entry or a program chosen as command file is not started.
    void editCommandFile()
    {
        // Takes the edited path, so a file just chosen can be opened before the action is saved.
        const QString path = edited(kPath).toString();
        if (path.isEmpty())
            return;
        QString error;
        // A failure is only logged, with the reason the opener gives; the edited values are
        // untouched.
        if (!qova::DesktopDocuments::openAsText(path, &error))
            qCWarning(lcCommandEditor, "CommandShortcut editCommandFile: %s cannot be opened: %s", qPrintable(path),
                qPrintable(error));
    }

private:
    /// Where the command file is now (the file form of references).
    QString currentBestPath() const
    {
        // Asking may renew the reference in the working data; a save then writes it.
        auto *self = const_cast<CommandShortcut *>(this);
        // The reference is loaded from the working data at each call, before bestPath() uses it,
        // so the answer does not rest on an earlier state of that data.
        self->m_file.read(self->workingData());
        return self->m_file.bestPath(self->workingData());
    }

    QVFileReference m_file {QVFileReference::Form::File, kPath, kFSRef};
    bool m_choosingFile = false;
    // QPointer turns null when Qt deletes the widget with its view, which is what the null checks
    // in valuesToCommit() and showValue() rely on.
    QPointer<QPlainTextEdit> m_source;
    QPointer<QVEPathPullDown> m_pullDown;
};

} // namespace

std::shared_ptr<QVAction> CommandShortcutClass::createInstance() const
{
    // The instance has to be owned by a shared_ptr: makeView() calls weak_from_this(), which would
    // otherwise give an empty pointer and leave Choose… and Edit… without effect.
    return std::make_shared<CommandShortcut>();
}

QOVA_REGISTER_PLUGIN(CommandShortcut, registry, bundle)
{
    // The outcome of the registration is passed on as the plugin's own result.
    return registry.registerClass(std::make_shared<CommandShortcutClass>());
}
