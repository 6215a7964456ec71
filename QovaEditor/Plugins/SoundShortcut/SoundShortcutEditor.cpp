// The editor half of the sound family: the sound to play, chosen in a menu of the sound folders
// (rebuilt at every edit) or in a file panel, and the volume models.
#include "SoundFolders.h"
#include "SoundShortcutData.h"

#include <PluginExport.h>
#include <QVFileEditorAction.h>
#include <QVFileReference.h>

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeDatabase>
#include <QPushButton>

Q_LOGGING_CATEGORY(lcSoundEditor, "qova.plugins.sound")

namespace {

const QString kPath = QStringLiteral("Path");

// The file name extensions of the audio types the shared MIME database knows.
QStringList audioSuffixes()
{
    QStringList suffixes;
    for (const QMimeType &type : QMimeDatabase().allMimeTypes()) {
        if (type.name().startsWith(QLatin1String("audio/")))
            suffixes << type.suffixes();
    }
    // Several audio types can share an extension, which the panel needs only once.
    suffixes.removeDuplicates();
    return suffixes;
}

// For the file model, bestPath() fills the edited path, showSound() displays it and chooseSound()
// changes it. The volume models have no path; their view edits the model number itself, under
// "Action".
class SoundShortcut : public QVFileEditorAction
{
public:
    SoundShortcut()
        : QVFileEditorAction(lcSoundEditor(), SoundShortcutData::kModelFile)
    {
    }

    bool isValid() const override
    {
        // The volume models need no file. For model 1 the path must lead to an existing file, but
        // whether that file is audio is not tested here.
        return modelID() != SoundShortcutData::kModelFile || QFileInfo(bestPath()).isFile();
    }

    QString notValidString() const override
    {
        if (isValid())
            return {};
        return text(QStringLiteral("SonNonValide"), QStringLiteral("The sound %1 cannot be found.")).arg(bestPath());
    }

    QImage imageValueWithSize(int size) const override
    {
        if (modelID() != SoundShortcutData::kModelFile)
            return QVEditorAction::imageValueWithSize(size);
        // The same file test as in isValid(), so a sound that cannot be found shows the unknown
        // icon.
        const QString path = bestPath();
        return QFileInfo(path).isFile() ? host()->iconImageForPathWithSize(path, size) : unknownIconWithSize(size);
    }

protected:
    QVariantMap readStoredValues(const QVActionData &data, int model) const override
    {
        if (model != SoundShortcutData::kModelFile)
            return {};
        return {{kPath, data.string(kPath)}};
    }

    QVariantMap valuesToEdit() override
    {
        QVariantMap values = editedValues();
        // The best path replaces the stored one, so the button shows the file that isValid()
        // tests.
        if (modelID() == SoundShortcutData::kModelFile)
            values.insert(kPath, bestPath());
        return values;
    }

    QWidget *makeView(QWidget *parent) override
    {
        auto *view = new QWidget(parent);
        auto *form = new QFormLayout(view);
        // The volume view returns early and leaves m_soundButton and m_menu unset, which
        // showSound() allows for.
        if (modelID() != SoundShortcutData::kModelFile) {
            auto *models = new QComboBox(view);
            models->setAccessibleName(text(QStringLiteral("Volume"), QStringLiteral("Volume")));
            // Each title carries its model number as item data, so the order here can change
            // without changing what a choice means.
            for (const int model : {14, 10, 11, 12})
                models->addItem(actionClass()->titleOfModelID(model), model);
            form->addRow(models->accessibleName() + u':', models);
            bindPopUp(QStringLiteral("Action"), models, QStringLiteral("AnnulerModifierAction"),
                QStringLiteral("Change Volume to %1"));
            return view;
        }
        m_soundButton = new QPushButton(view);
        m_soundButton->setAccessibleName(text(QStringLiteral("Son"), QStringLiteral("Sound")));
        // QPushButton::setMenu() does not take ownership; the parent given here is what deletes
        // the menu with the button.
        m_menu = new QMenu(m_soundButton);
        m_soundButton->setMenu(m_menu);
        form->addRow(m_soundButton->accessibleName() + u':', m_soundButton);
        fillMenu();
        showSound();
        return view;
    }

    void showValue(const QString &key) override
    {
        if (key == kPath)
            showSound();
    }

    void valuesShown(const QStringList &changedKeys) override
    {
        // A new model brings a new image. Changes of the sound are handled in chooseSound()
        // instead.
        if (changedKeys.contains(QStringLiteral("Action")))
            setPossibleImageValue(actionClass()->imageForModelIDWithSize(editedModel(), 32));
    }

    std::optional<QString> suggestedName(const QVariantMap &values) const override
    {
        // The model is taken from the values passed in, not from modelID(), because the volume
        // pop-up can change it during the edit. The cast relies on SoundShortcutClass being the
        // class that makes these actions.
        return static_cast<const SoundShortcutClass &>(*actionClass())
            .nameForAction(values.value(QStringLiteral("Action")).toInt(), values.value(kPath).toString());
    }

private:
    // The sections as the folders are now: each section once, however often the action is edited.
    void fillMenu()
    {
        // Deletes the actions the menu owns, and their connections with them.
        m_menu->clear();
        for (const SoundFolders::Section &section : SoundFolders::sections(SoundFolders::defaultRoots())) {
            QAction *title = m_menu->addAction(section.title);
            // A disabled entry serves as the section's heading and cannot be chosen.
            title->setEnabled(false);
            for (const SoundFolders::Item &item : section.items) {
                QAction *sound = m_menu->addAction(item.title);
                // The lambda needs its own copy: the sections are a temporary list, gone by the
                // time the user picks an entry.
                const QString path = item.path;
                QObject::connect(sound, &QAction::triggered, m_menu, [this, path] { chooseSound(path); });
            }
        }
        m_menu->addSeparator();
        QAction *other = m_menu->addAction(text(QStringLiteral("Choisir"), QStringLiteral("Choose…")));
        QObject::connect(other, &QAction::triggered, m_menu, [this] {
            // The panel starts from the path being edited; no answer leaves the sound as it is.
            const std::optional<QString> path
                = host()->getDocumentOfTypesFromPath(audioSuffixes(), edited(kPath).toString());
            if (path)
                chooseSound(*path);
        });
    }

    void showSound()
    {
        // Null for the volume models and once the view has been deleted.
        if (!m_soundButton)
            return;
        const QString path = edited(kPath).toString();
        m_soundButton->setText(path.isEmpty() ? text(QStringLiteral("AucunSon"), QStringLiteral("No sound chosen"))
                                              : QFileInfo(path).fileName());
        m_soundButton->setToolTip(QStringLiteral("Sound location:\n%1").arg(path));
        // An empty path is not a file either, so "No sound chosen" comes with the unknown icon.
        const QImage icon
            = QFileInfo(path).isFile() ? host()->iconImageForPathWithSize(path, 16) : unknownIconWithSize(16);
        m_soundButton->setIcon(QIcon(QPixmap::fromImage(icon)));
    }

    void chooseSound(const QString &path)
    {
        if (path.isEmpty())
            return;
        // Every choice is a step, the sound already chosen too.
        modify(kPath, path,
            undoTitle(
                QStringLiteral("AnnulerModifierSon"), QStringLiteral("Change Sound to %1"), QFileInfo(path).fileName()),
            true);
        // Set here because valuesShown() updates the image only when "Action" changes.
        setPossibleImageValue(host()->iconImageForPathWithSize(path, 32));
    }

    // Both widgets belong to the view, which can be deleted before this action; QPointer then
    // turns null instead of dangling.
    QPointer<QPushButton> m_soundButton;
    QPointer<QMenu> m_menu;
};

} // namespace

// Defined here because SoundShortcut is visible in this file only.
std::shared_ptr<QVAction> SoundShortcutClass::createInstance() const
{
    return std::make_shared<SoundShortcut>();
}

QOVA_REGISTER_PLUGIN(SoundShortcut, registry, bundle)
{
    return registry.registerClass(std::make_shared<SoundShortcutClass>());
}
