// The editor half of the folder family: the menu of a folder's contents (model 1, the folder
// kept as a path beside a reference that follows it) or of the selection (model 2), its depth
// and nine options. The engine of this system does not run these actions.
#include <PluginExport.h>
#include <QVEPathPullDown.h>
#include <QVFolderEditorAction.h>
#include <QVPathFamilyClass.h>

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QSpinBox>
#include <QVBoxLayout>

// Builds the data, names and editing view of the folder actions and registers their class. The
// class object writes the parameters of a new action and creates the action instances; an instance
// reads the stored parameters into the values that its view edits. One option table drives new
// data, the reading of missing keys, and the check boxes with their undo texts. A click runs from
// its box through modifyOption to modifyValues, while showValue and valuesShown bring the boxes in
// line with the edited values.
Q_LOGGING_CATEGORY(lcFolderEditor, "qova.plugins.folder")

namespace {

// These strings are the keys of the stored data. With a changed string, readStoredValues no longer
// finds what existing actions hold and falls back to the defaults.
const QString kAction = QStringLiteral("Action");
const QString kPath = QStringLiteral("Path");
const QString kFSRef = QStringLiteral("FSRef");
const QString kDepth = QStringLiteral("Depth");
const QString kDisplayIcon = QStringLiteral("DisplayIcon");
const QString kGenericIcons = QStringLiteral("GIcons");
const QString kShowDocument = QStringLiteral("ShowDocument");
const QString kShowApplication = QStringLiteral("ShowApplication");
const QString kShowFolder = QStringLiteral("ShowFolder");
const QString kShowPackageContent = QStringLiteral("ShowPackageContent");
const QString kShowInvisible = QStringLiteral("ShowInvisible");
const QString kDisplayExtension = QStringLiteral("DisplayExtension");
const QString kFolderOpen = QStringLiteral("FolderOpen");

constexpr int kModelFolder = 1;
constexpr int kModelSelection = 2;

/// An option: its key, value of a new action (also what a missing key reads), undo key format,
/// its texts.
struct Option
{
    QString key;
    bool byDefault;
    // Its %1 becomes 1 when the option is switched on and 0 when it is switched off, so each
    // direction has its own text.
    const char *undoKey;
    const char *label;
    const char *undoOn;
    const char *undoOff;
};

// The order here is the order of the rows in the view, so a dependent option must directly follow
// the one that enables it. The entries copy the key strings above, which must therefore stay
// defined earlier in this file.
const Option kOptions[] = {
    {kDisplayIcon, true, "AnnulerModifierAfficherIcones%1", "Show icons", "Show Icons", "Hide Icons"},
    {kGenericIcons, false, "AnnulerModifierGIcones%1", "Generic icons", "Use Generic Icons", "Use Own Icons"},
    {kShowDocument, true, "AnnulerModifierMontrerDocuments%1", "Documents", "Show Documents", "Hide Documents"},
    {kShowApplication, true, "AnnulerModifierMontrerApplications%1", "Applications", "Show Applications",
        "Hide Applications"},
    {kShowFolder, true, "AnnulerModifierMontrerDossiers%1", "Folders", "Show Folders", "Hide Folders"},
    {kShowPackageContent, false, "AnnulerModifierMontrerStructures%1", "Contents of packages",
        "Show Contents of Packages", "Hide Contents of Packages"},
    {kShowInvisible, false, "AnnulerModifierMontrerInvisibles%1", "Invisible items", "Show Invisible Items",
        "Hide Invisible Items"},
    {kDisplayExtension, true, "AnnulerModifierAfficherExtensions%1", "Name extensions", "Show Extensions",
        "Hide Extensions"},
    {kFolderOpen, false, "AnnulerModifierOuvrirDossiers%1", "Folders open their window", "Open Folders",
        "Do Not Open Folders"},
};

class FolderShortcutClass : public QVPathFamilyClass
{
public:
    FolderShortcutClass()
        : QVPathFamilyClass(QStringLiteral("FolderShortcut"), 3, {kModelFolder})
    {
    }
    std::shared_ptr<QVAction> createInstance() const override;
    int familyID() const override { return 1002; }
    QList<int> modelsID() const override { return {kModelFolder, kModelSelection}; }
    int categoryOfAction(int model) const override
    {
        // The category equals the model number, and 0 marks an unknown model; the image and data
        // methods test it as a boolean.
        return model == kModelFolder || model == kModelSelection ? model : 0;
    }
    QString nameOfImageForModelID(int model) const override
    {
        return categoryOfAction(model) ? QStringLiteral("Folder.tiff") : QString();
    }

    QVariantMap dataForActionPath(int model, const QString &folder) const override
    {
        if (!categoryOfAction(model))
            return {};
        // Depth has to be written here: a new action starts at 1, whereas a missing key is read
        // back as 0.
        QVariantMap data {{kAction, model}, {kDepth, 1}};
        for (const Option &option : kOptions)
            data.insert(option.key, option.byDefault);
        if (model == kModelFolder) {
            data.insert(kPath, folder);
            // The reference is made from the same folder as the path, so the two start out in
            // agreement. With no folder chosen it stays empty and the host is not asked.
            data.insert(kFSRef, folder.isEmpty() ? QByteArray() : QVAction::host()->FSRefForPath(folder));
        }
        return data;
    }
    /// Model 1: the folder's name (empty while none is chosen); model 2: "ActionName2".
    QString nameForActionPath(int model, const QString &folder) const override
    {
        // The name is what follows the last slash: "/srv/Docs" gives "Docs", but "/srv/Docs/"
        // gives an empty name.
        if (model == kModelFolder)
            return folder.isEmpty() ? QString() : QFileInfo(folder).fileName();
        if (model == kModelSelection)
            return localizedString(QStringLiteral("ActionName2"));
        return {};
    }
};

class FolderShortcut : public QVFolderEditorAction
{
public:
    FolderShortcut()
        : QVFolderEditorAction(lcFolderEditor(), kModelFolder, "CheminNonValide")
    {
    }

protected:
    QVariantMap readStoredValues(const QVActionData &data, int model) const override
    {
        // "Depth" missing reads 0; each option missing reads its default.
        QVariantMap values {{kDepth, int(data.integer(kDepth))}};
        for (const Option &option : kOptions)
            values.insert(option.key, data.contains(option.key) ? data.boolean(option.key) : option.byDefault);
        // Only the folder model has a path to edit; the selection model gets no "Path" value at
        // all.
        if (model == kModelFolder)
            values.insert(kPath, data.string(kPath));
        return values;
    }

    QString nameForFolder(const QString &folder) const override
    {
        // The cast yields null if the class object is absent or of another type, and the name is
        // then empty.
        const auto cls = std::dynamic_pointer_cast<const FolderShortcutClass>(actionClass());
        return cls ? cls->nameForActionPath(modelID(), folder) : QString();
    }

    QWidget *makeView(QWidget *parent) override
    {
        auto *view = new QWidget(parent);
        auto *layout = new QVBoxLayout(view);
        auto *form = new QFormLayout;
        layout->addLayout(form);
        if (category() == kModelFolder) {
            QVEPathPullDown *pullDown = makeFolderPullDown(view);
            form->addRow(pullDown->accessibleName() + u':', pullDown);
        }
        auto *depth = new QSpinBox(view);
        // Must come before a value is shown: a spin box starts with the range 0 to 99 and would
        // clamp a stored depth such as 150 or -1.
        depth->setRange(-1000, 1000);
        depth->setAccessibleName(text(QStringLiteral("TitreProfondeur"), QStringLiteral("Menu depth")));
        form->addRow(depth->accessibleName() + u':', depth);
        // The text inside is what takes the keys.
        if (auto *text = depth->findChild<QLineEdit *>())
            text->setAccessibleName(depth->accessibleName());
        bindInteger(kDepth, depth, QStringLiteral("AnnulerModifierProfondeur"), QStringLiteral("Change Depth to %1"));

        auto *grid = new QGridLayout;
        layout->addLayout(grid);
        int row = 0;
        for (const Option &option : kOptions) {
            auto *box = new QCheckBox(text(QString::fromLatin1(option.label), QString::fromLatin1(option.label)), view);
            box->setAccessibleName(box->text());
            box->setChecked(edited(option.key).toBool());
            // The dependent options sit indented under the one that enables them.
            const bool dependent
                = option.key == kGenericIcons || option.key == kShowPackageContent || option.key == kFolderOpen;
            grid->addWidget(box, row++, dependent ? 1 : 0, 1, dependent ? 1 : 2);
            m_boxes.insert(option.key, box);
            // The lambda holds the action weakly, so an open view does not keep it alive. This
            // works only while a shared_ptr owns the action, as createInstance arranges.
            const std::weak_ptr<QVAction> weak = weak_from_this();
            // clicked is emitted for the user's clicks and not for setChecked, so showing a value
            // cannot start a new step. With the box as context, the connection ends when the box
            // is destroyed.
            QObject::connect(box, &QCheckBox::clicked, box, [weak, option, box](bool checked) {
                {
                    // The setter sets the new state, so the step records the previous one.
                    const QSignalBlocker blocker(box);
                    box->setChecked(!checked);
                }
                // If the action is gone the click has no effect, since the box has already been
                // put back to its previous state.
                if (const auto self = std::static_pointer_cast<FolderShortcut>(weak.lock()))
                    self->modifyOption(option, checked);
            });
        }
        // An independent box spans both columns and a dependent one sits in column 1 alone.
        // Nothing occupies just column 0, so this width is what makes the indent.
        grid->setColumnMinimumWidth(0, 20);
        layout->addStretch(1);
        return view;
    }

    void showValue(const QString &key) override
    {
        QVFolderEditorAction::showValue(key);
        // Keys without a box, such as "Depth" or "Path", give null here and are left to the base
        // class. A box already destroyed gives null too.
        if (QCheckBox *box = m_boxes.value(key)) {
            const QSignalBlocker blocker(box);
            box->setChecked(edited(key).toBool());
        }
    }

    void valuesShown(const QStringList &) override
    {
        // The list of changed keys is ignored and all three pairs are worked out each time,
        // because a change to one option alters the state of another option's box. Only the
        // enabling changes here, not the check mark.
        auto enable = [&](const QString &key, const QString &by) {
            if (QCheckBox *box = m_boxes.value(key))
                box->setEnabled(edited(by).toBool());
        };
        enable(kGenericIcons, kDisplayIcon);
        enable(kShowPackageContent, kShowApplication);
        enable(kFolderOpen, kShowFolder);
    }

private:
    /// A clicked option: one step, with the option it switches off when it goes off.
    void modifyOption(const Option &option, bool on)
    {
        // Everything goes into a single modifyValues call so that one undo restores it all.
        // Switching off "DisplayIcon" while "GIcons" is on sends both as false; switching it on
        // again sends "DisplayIcon" alone, and "GIcons" stays off.
        QVariantMap changes {{option.key, on}};
        if (!on && option.key == kDisplayIcon)
            changes.insert(kGenericIcons, false);
        if (!on && option.key == kShowApplication)
            changes.insert(kShowPackageContent, false);
        // Switching on "GIcons", for example, asks for the text "AnnulerModifierGIcones1", with
        // "Use Generic Icons" as the second argument.
        modifyValues(changes,
            text(QString::fromLatin1(option.undoKey).arg(on ? 1 : 0),
                QString::fromLatin1(on ? option.undoOn : option.undoOff)));
    }

    // Filled by makeView and looked up by option key. The view owns the boxes, so the guarded
    // pointers turn null when it is deleted and later calls skip them.
    QHash<QString, QPointer<QCheckBox>> m_boxes;
};

} // namespace

// Defined down here because make_shared needs the complete FolderShortcut type. The shared
// ownership it sets up is also what weak_from_this in makeView relies on.
std::shared_ptr<QVAction> FolderShortcutClass::createInstance() const
{
    return std::make_shared<FolderShortcut>();
}

QOVA_REGISTER_PLUGIN(FolderShortcut, registry, bundle)
{
    return registry.registerClass(std::make_shared<FolderShortcutClass>());
}
