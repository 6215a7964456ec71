// The editor half of the application family: launching a chosen application (model 1, kept as
// a path beside a reference that follows it, else found again by name), menus of the running
// and recent applications (2, 3), and switching to, showing, hiding, quitting and relaunching
// applications named by their program (4 to 22). The engine of this system does not run these
// actions.
#include <ApplicationMenuButton.h>
#include <DesktopApplications.h>
#include <PluginExport.h>
#include <QVEditedChanges.h>
#include <QVEditorAction.h>
#include <QVFileReference.h>
#include <QVPathFamilyClass.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcApplicationEditor, "qova.plugins.application")

namespace {

const QString kAction = QStringLiteral("Action");
const QString kAppPath = QStringLiteral("AppPath");
const QString kAppFSRef = QStringLiteral("AppFSRef");
const QString kHideOthers = QStringLiteral("HideOthers");
const QString kOrder = QStringLiteral("Order");
const QString kAppName = QStringLiteral("AppName");
const QString kForce = QStringLiteral("Force");

enum Category { None = 0, Launch = 1, Launched = 2, Recent = 3, Switch = 4, ShowHide = 5, QuitRelaunch = 6 };

int categoryOf(int model)
{
    if (model >= 1 && model <= 3)
        return model;
    if ((model >= 4 && model <= 6) || (model >= 20 && model <= 22))
        return Switch;
    if (model >= 7 && model <= 13)
        return ShowHide;
    if (model >= 14 && model <= 19)
        return QuitRelaunch;
    return None;
}

/// The models that name their application.
bool namesApplication(int model)
{
    return model == 6 || model == 10 || model == 13 || model == 16 || model == 19;
}

/// The program of a chosen or stored application path: a desktop entry's executable, else the
/// file itself.
QString programOf(const QString &path)
{
    if (path.endsWith(QLatin1String(".desktop")))
        return DesktopApplications::executableOfDesktopEntry(path);
    return path;
}

/// The stored name of an application: its program's file name (an ".app" goes).
QString programName(const QString &path)
{
    const QString program = DesktopApplications::executableForChosenPath(path);
    QString name = QFileInfo(program.isEmpty() ? path : program).fileName();
    if (name.endsWith(QLatin1String(".app")))
        name.chop(4);
    return name;
}

/// What the user reads for an application path: the desktop's name, else the file name.
QString displayName(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QString program = programOf(path);
    QString name
        = QFileInfo(program).exists() ? DesktopApplications().displayNameForPath(program) : QFileInfo(path).fileName();
    if (name.endsWith(QLatin1String(".app")))
        name.chop(4);
    return name;
}

/// The application named so: a desktop entry of that id, else a program in PATH; its program.
QString programNamed(const QString &name)
{
    return programOf(QVFileReference::applicationNamed(name));
}

class ApplicationShortcutClass : public QVPathFamilyClass
{
public:
    ApplicationShortcutClass()
        : QVPathFamilyClass(QStringLiteral("ApplicationShortcut"), 1, {1, 6, 10, 13, 16, 19})
    {
    }
    std::shared_ptr<QVAction> createInstance() const override;
    int familyID() const override { return 1001; }
    QList<int> modelsID() const override
    {
        QList<int> models;
        for (int model = 1; model <= 22; ++model)
            models << model;
        return models;
    }
    int categoryOfAction(int model) const override { return categoryOf(model); }
    QString nameOfImageForModelID(int model) const override
    {
        return model == 1 || model == 3 ? QStringLiteral("application.tiff") : QStringLiteral("process.tiff");
    }

    QVariantMap dataForActionPath(int model, const QString &application) const override
    {
        switch (categoryOf(model)) {
        case Launch:
            return {{kAction, model}, {kAppPath, application},
                {kAppFSRef, application.isEmpty() ? QByteArray() : QVAction::host()->FSRefForPath(application)},
                {kHideOthers, false}};
        case Launched:
        case Recent:
            return {{kAction, model}, {kOrder, 0}, {kHideOthers, false}};
        case Switch:
            return {{kAction, model}, {kAppName, application}, {kHideOthers, false}};
        case ShowHide:
            return {{kAction, model}, {kAppName, application}};
        case QuitRelaunch:
            return {{kAction, model}, {kAppName, application}, {kForce, false}};
        default:
            return {};
        }
    }

    /// "ActionName<model>", filled for model 1 with the application's display name and for the
    /// named-application models with the application's name as the desktop shows it.
    QString nameForActionPath(int model, const QString &application) const override
    {
        if (!categoryOf(model))
            return {};
        const QString format = localizedString(QStringLiteral("ActionName%1").arg(model));
        if (!format.contains(QLatin1String("%1")))
            return format;
        if (model == 1)
            return format.arg(displayName(application));
        if (namesApplication(model)) {
            const QString program = programNamed(application);
            QString name = program.isEmpty() ? application : DesktopApplications().displayNameForPath(program);
            if (name.endsWith(QLatin1String(".app")))
                name.chop(4);
            return format.arg(name);
        }
        return format;
    }

protected:
    /// Model 1 keeps the path as dropped (a link stays a link); the named models the program's
    /// name, as a choice in the view stores it; the others nothing.
    QString droppedValue(int model, const QString &file) const override
    {
        if (model == 1)
            return file;
        return namesApplication(model) ? programName(QVAction::host()->targetPath(file)) : QString();
    }
};

class ApplicationShortcut : public QVEditorAction
{
public:
    ApplicationShortcut()
        : QVEditorAction(lcApplicationEditor())
    {
    }

    bool isValid() const override { return modelID() != 1 || QVFileReference::existsAt(currentBestPath()); }
    QString notValidString() const override
    {
        return isValid()
            ? QString()
            : text(QStringLiteral("ApplicationNonValide"), QStringLiteral("The application %1 cannot be found."))
                  .arg(currentBestPath());
    }
    /// Model 1: the application's icon (unknown when it is lost); 3: the application image;
    /// any other model, unhandled ones too: the process image.
    QImage imageValueWithSize(int size) const override
    {
        if (modelID() == 1) {
            const QString path = currentBestPath();
            const QImage icon
                = QVFileReference::existsAt(path) ? host()->iconImageForPathWithSize(path, size) : QImage();
            return icon.isNull() ? unknownIconWithSize(size) : icon;
        }
        if (!category())
            return actionClass()->imageForModelIDWithSize(modelID(), size);
        return QVEditorAction::imageValueWithSize(size);
    }

protected:
    QVariantMap readStoredValues(const QVActionData &data, int model) const override
    {
        switch (categoryOf(model)) {
        case Launch:
            return {{kAppPath, data.string(kAppPath)}, {kHideOthers, data.boolean(kHideOthers)}};
        case Launched:
        case Recent:
            return {{kOrder, int(data.integer(kOrder))}, {kHideOthers, data.boolean(kHideOthers)}};
        case Switch:
            return {{kAppName, data.string(kAppName)}, {kHideOthers, data.boolean(kHideOthers)}};
        case ShowHide:
            return {{kAppName, data.string(kAppName)}};
        default:
            return {{kAppName, data.string(kAppName)}, {kForce, data.boolean(kForce)}};
        }
    }

    QVariantMap valuesToEdit() override
    {
        QVariantMap values = QVEditorAction::valuesToEdit();
        if (category() == Launch)
            values.insert(kAppPath, currentBestPath());
        return values;
    }

    QVariantMap valuesToCommit() const override
    {
        QVariantMap values = editedValues();
        if (category() == Launch) {
            const QString path = values.value(kAppPath).toString();
            values.insert(kAppFSRef, path.isEmpty() ? QByteArray() : host()->FSRefForPath(path));
        }
        return values;
    }

    std::optional<QString> suggestedName(const QVariantMap &values) const override
    {
        // Choosing a model or an application proposes a name; the switches and the order keep it.
        if (!m_choosingApplication && !QVChangedKeys(editedValues(), values).contains(kAction))
            return std::nullopt;
        const auto cls = std::dynamic_pointer_cast<const ApplicationShortcutClass>(actionClass());
        if (!cls)
            return std::nullopt;
        const int model = values.value(kAction).toInt();
        return cls->nameForActionPath(model, (model == 1 ? values.value(kAppPath) : values.value(kAppName)).toString());
    }

    QWidget *makeView(QWidget *parent) override
    {
        auto *view = new QWidget(parent);
        auto *layout = new QVBoxLayout(view);
        auto *form = new QFormLayout;
        layout->addLayout(form);
        m_shown = false;
        const int cat = category();
        if (cat >= Switch) {
            auto *models = new QComboBox(view);
            models->setAccessibleName(text(QStringLiteral("TitreAction"), QStringLiteral("Action")));
            for (int model : actionClass()->modelsID()) {
                if (categoryOf(model) == cat)
                    models->addItem(actionClass()->titleOfModelID(model), model);
            }
            form->addRow(models->accessibleName() + u':', models);
            bindPopUp(kAction, models, QStringLiteral("AnnulerSelectionnerAction"), QStringLiteral("Choose %1"));
        }
        if (cat == Launch || cat >= Switch) {
            m_appButton = new ApplicationMenuButton(view);
            m_appButton->setAccessibleName(text(QStringLiteral("TitreApplication"), QStringLiteral("Application")));
            // Stored paths (model 1) and names find their program; names as desktop entries
            // first, then in PATH.
            m_appButton->setLookups(
                [cat](const QString &value) {
                    if (cat == Launch)
                        return QVFileReference::existsAt(value) ? programOf(value) : QString();
                    return programNamed(value);
                },
                {});
            m_appLabel = new QLabel(m_appButton->accessibleName() + u':', view);
            form->addRow(m_appLabel, m_appButton);
            const std::weak_ptr<QVAction> weak = weak_from_this();
            QObject::connect(
                m_appButton, &ApplicationMenuButton::applicationChosen, m_appButton, [weak](const QString &path) {
                    if (const auto self = std::static_pointer_cast<ApplicationShortcut>(weak.lock()))
                        self->modifyApplication(path);
                });
            QObject::connect(m_appButton, &ApplicationMenuButton::otherRequested, m_appButton, [weak] {
                if (const auto self = std::static_pointer_cast<ApplicationShortcut>(weak.lock()))
                    self->chooseOtherApplication();
            });
            // The launch view's enclosing folders open the panel there.
            QObject::connect(
                m_appButton, &ApplicationMenuButton::folderChosen, m_appButton, [weak](const QString &folder) {
                    if (const auto self = std::static_pointer_cast<ApplicationShortcut>(weak.lock()))
                        self->chooseOtherApplication(folder);
                });
        }
        if (cat == Launched || cat == Recent) {
            auto *order = new QComboBox(view);
            order->setAccessibleName(text(QStringLiteral("TitreTri"), QStringLiteral("Order")));
            order->addItem(text(QStringLiteral("Tri0"), QStringLiteral("As listed")), 0);
            order->addItem(text(QStringLiteral("Tri1"), QStringLiteral("By name")), 1);
            form->addRow(order->accessibleName() + u':', order);
            bindPopUp(kOrder, order, QStringLiteral("AnnulerTri"), QStringLiteral("Sort %1"));
        }
        if (cat <= Switch) {
            m_hideOthers
                = new QCheckBox(text(QStringLiteral("MasquerAutres"), QStringLiteral("Hide the others")), view);
            m_hideOthers->setAccessibleName(m_hideOthers->text());
            form->addRow(QString(), m_hideOthers);
            bindCheckBox(kHideOthers, m_hideOthers, QStringLiteral("AnnulerMasquerAutres%1"),
                QStringLiteral("Hide Others"), QStringLiteral("Do Not Hide Others"));
        }
        if (cat == QuitRelaunch) {
            auto *force = new QCheckBox(text(QStringLiteral("Forcer"), QStringLiteral("Force quit")), view);
            force->setAccessibleName(force->text());
            form->addRow(QString(), force);
            bindCheckBox(kForce, force, QStringLiteral("AnnulerForcer%1"), QStringLiteral("Force"),
                QStringLiteral("Do Not Force"));
        }
        layout->addStretch(1);
        return view;
    }

    void valuesShown(const QStringList &changed) override
    {
        if (!m_appButton)
            return;
        const int model = editedModel();
        if (category() == Launch) {
            if (changed.contains(kAppPath))
                showApplication(edited(kAppPath).toString(), m_shown);
            m_shown = true;
            return;
        }
        const bool named = namesApplication(model);
        m_appButton->setEnabled(named);
        m_appLabel->setEnabled(named);
        if (named) {
            if (changed.contains(kAppName) || m_appButton->text().isEmpty())
                m_appButton->setApplicationName(edited(kAppName).toString());
        } else {
            // The name stays in the data; the pop-up shows none.
            m_appButton->setText(QString());
            m_appButton->setIcon(QIcon());
        }
        if (m_hideOthers && (model == 20 || model == 4 || model == 5 || model == 6 || model == 21 || model == 22))
            m_hideOthers->setEnabled(model != 20);
    }

private:
    /// Shows the application of model 1; a changed one is proposed as the action's image.
    void showApplication(const QString &path, bool changed)
    {
        m_appButton->setApplicationName(path);
        m_appButton->setEnclosingFolders(QVFileReference::existsAt(path) ? path : QString());
        if (!QVFileReference::existsAt(path)) {
            // A lost application shows its file name.
            m_appButton->setText(QFileInfo(path).fileName());
            return;
        }
        const QImage icon = host()->iconImageForPathWithSize(path, 32);
        if (icon.isNull())
            qCInfo(lcApplicationEditor, "ApplicatonShortcut: no image for path '%s'", qPrintable(path));
        else if (changed)
            setPossibleImageValue(icon);
    }

    /// A running or recent application, or one chosen in the panel: a step even when it is the
    /// one shown. Model 1 keeps the application's desktop entry when it has one, else its
    /// program; the other models its program's name.
    void modifyApplication(const QString &chosen)
    {
        if (!isEdited() || chosen.isEmpty())
            return;
        const QString title = undoTitle(QStringLiteral("AnnulerModifierApplication"),
            QStringLiteral("Change Application to %1"), displayName(chosen));
        m_choosingApplication = true;
        if (category() == Launch) {
            QString path = chosen;
            if (!chosen.endsWith(QLatin1String(".desktop"))) {
                if (const auto entry = DesktopApplications().entryForExecutable(chosen))
                    path = entry->desktopFile;
            }
            modify(kAppPath, path, title, true);
        } else {
            modify(kAppName, programName(chosen), title, true);
        }
        m_choosingApplication = false;
    }

    /// The panel at the shown application, or at a folder that encloses it; Cancel changes nothing.
    void chooseOtherApplication(const QString &folder = {})
    {
        if (!isEdited())
            return;
        const QString start = !folder.isEmpty() ? folder
            : category() == Launch              ? edited(kAppPath).toString()
                                                : QVFileReference::applicationNamed(edited(kAppName).toString());
        const auto chosen = host()->getApplicationFromPath(start);
        if (!chosen || chosen->isEmpty())
            return;
        if (DesktopApplications::executableForChosenPath(*chosen).isEmpty()) {
            qCWarning(lcApplicationEditor, "ApplicationShortcut: %s is no application", qPrintable(*chosen));
            return;
        }
        modifyApplication(*chosen);
    }

    /// Where the application of model 1 is now (the application form of references).
    QString currentBestPath() const
    {
        auto *self = const_cast<ApplicationShortcut *>(this);
        self->m_application.read(self->workingData());
        return self->m_application.bestPath(self->workingData());
    }

    QVFileReference m_application {QVFileReference::Form::Application, kAppPath, kAppFSRef};
    bool m_choosingApplication = false;
    bool m_shown = false;
    QPointer<ApplicationMenuButton> m_appButton;
    QPointer<QLabel> m_appLabel;
    QPointer<QCheckBox> m_hideOthers;
};

} // namespace

std::shared_ptr<QVAction> ApplicationShortcutClass::createInstance() const
{
    return std::make_shared<ApplicationShortcut>();
}

QOVA_REGISTER_PLUGIN(ApplicationShortcut, registry, bundle)
{
    return registry.registerClass(std::make_shared<ApplicationShortcutClass>());
}
