// The editor half of the settings-panel family: a pop-up of the desktop's settings panels, each
// with its name and icon; the action stores the panel's desktop-file id. Nothing here opens a
// panel.
#include "PreferenceShortcutData.h"

#include <PluginExport.h>
#include <QVEditorAction.h>

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QIcon>
#include <QLoggingCategory>
#include <QSignalBlocker>

Q_LOGGING_CATEGORY(lcPreferenceEditor, "qova.plugins.preference")

namespace {

const QString kName = QStringLiteral("Name");

QIcon iconOf(const SettingsPanels::Panel &panel)
{
    if (panel.icon.isEmpty())
        return {};
    // An absolute path is loaded as a file; anything else is looked up as a name in the current
    // icon theme.
    return QDir::isAbsolutePath(panel.icon) ? QIcon(panel.icon) : QIcon::fromTheme(panel.icon);
}

QImage imageOf(const SettingsPanels::Panel *panel, int size)
{
    if (panel) {
        const QIcon icon = iconOf(*panel);
        // A panel without an icon gives a null QIcon here and falls through to the same unknown
        // icon as a panel that was not found.
        if (!icon.isNull())
            return icon.pixmap(size, size).toImage();
    }
    return QVAction::unknownIconWithSize(size);
}

// Edits one value, the panel id under kName. The stored id decides validity and the action's
// image, while the edited id drives the pop-up and the image offered as a possible one. Ids are
// turned into panels through panelOf() at each use, so no Panel pointer is kept between calls.
class PreferenceShortcut : public QVEditorAction
{
public:
    PreferenceShortcut()
        : QVEditorAction(lcPreferenceEditor())
    {
    }

    bool isValid() const override
    {
        if (modelID() != PreferenceShortcutData::kModelOpen)
            return true;
        const SettingsPanels::Panel *panel = panelOf(stored(kName).toString());
        // The id must still lead to a panel and the panel's TryExec must be found through the
        // current PATH, so validity can change without the action being edited.
        return panel && SettingsPanels::canOpen(*panel, qEnvironmentVariable("PATH"));
    }

    QString notValidString() const override
    {
        if (modelID() != PreferenceShortcutData::kModelOpen || panelOf(stored(kName).toString()))
            return {};
        return text(QStringLiteral("PanneauNonValide"), QStringLiteral("The settings panel %1 cannot be found."))
            .arg(stored(kName).toString());
    }

    QImage imageValueWithSize(int size) const override
    {
        if (modelID() != PreferenceShortcutData::kModelOpen)
            return QVEditorAction::imageValueWithSize(size);
        return imageOf(panelOf(stored(kName).toString()), size);
    }

protected:
    QVariantMap readStoredValues(const QVActionData &data, int model) const override
    {
        // Models 2 and 3 store no "Name", so they have no value to read.
        if (model != PreferenceShortcutData::kModelOpen)
            return {};
        return {{kName, data.string(kName)}};
    }

    QWidget *makeView(QWidget *parent) override
    {
        auto *view = new QWidget(parent);
        // Models 2 and 3 get an empty view and no pop-up is made, which is why showPanels() has to
        // cope with a null m_panels.
        if (modelID() != PreferenceShortcutData::kModelOpen)
            return view;
        auto *form = new QFormLayout(view);
        m_panels = new QComboBox(view);
        m_panels->setAccessibleName(text(QStringLiteral("Panneau"), QStringLiteral("Settings panel")));
        form->addRow(m_panels->accessibleName() + u':', m_panels);
        // activated is sent for the user's choices and not for setCurrentIndex(), so refilling the
        // pop-up is not taken for an edit. It is also sent when the current item is chosen again,
        // which panelChosen() relies on.
        QObject::connect(m_panels, &QComboBox::activated, m_panels, [this](int index) { panelChosen(index); });
        showPanels();
        return view;
    }

    void showValue(const QString &key) override
    {
        if (key == kName)
            showPanels();
    }

    void valuesShown(const QStringList &changedKeys) override
    {
        if (changedKeys.contains(kName))
            setPossibleImageValue(imageOf(panelOf(edited(kName).toString()), 32));
    }

    std::optional<QString> suggestedName(const QVariantMap &values) const override
    {
        const SettingsPanels::Panel *panel = panelOf(values.value(kName).toString());
        // The cast relies on these actions being made by
        // PreferenceShortcutClass::createInstance(). An id that leads to no panel passes an empty
        // name.
        return static_cast<const PreferenceShortcutClass &>(*actionClass())
            .nameForAction(modelID(), panel ? panel->name : QString());
    }

private:
    static const SettingsPanels::Panel *panelOf(const QString &id)
    {
        // The pointer leads into the shared list and is valid until setPanels() replaces it.
        return SettingsPanels::panelWithId(PreferenceShortcutData::panels(), id);
    }

    // Every panel by its id, so that two panels of one name stay two choices; while no panel
    // is chosen the pop-up says so rather than showing the first one.
    void showPanels()
    {
        if (!m_panels)
            return;
        const QSignalBlocker blocker(m_panels);
        m_panels->clear();
        const QString chosen = edited(kName).toString();
        // An id whose panel is gone gets an entry of its own, with the id as both label and data.
        // For a missing "kde-foo.desktop" that entry is at index 0, and findData() below selects
        // it, so the stored choice stays visible instead of turning into another panel.
        if (chosen.isEmpty())
            m_panels->addItem(text(QStringLiteral("AucunPanneau"), QStringLiteral("No panel chosen")), QString());
        else if (!panelOf(chosen))
            m_panels->addItem(QIcon(QPixmap::fromImage(unknownIconWithSize(16))), chosen, chosen);
        for (const SettingsPanels::Panel &panel : PreferenceShortcutData::panels())
            m_panels->addItem(iconOf(panel), panel.name, panel.id);
        // An empty id matches the "No panel chosen" entry, whose data is an empty string too.
        m_panels->setCurrentIndex(m_panels->findData(chosen));
    }

    void panelChosen(int index)
    {
        const QString id = m_panels->itemData(index).toString();
        // The "No panel chosen" entry carries an empty id; picking it changes nothing, so a choice
        // cannot be cleared from here.
        if (id.isEmpty())
            return;
        // Every choice is a step, the same panel again too.
        modify(kName, id,
            undoTitle(QStringLiteral("AnnulerModifierPreference"), QStringLiteral("Change Panel to %1"),
                m_panels->itemText(index)),
            true);
    }

    // Becomes null by itself when the view that owns the pop-up is deleted, so a later
    // showPanels() returns early.
    QPointer<QComboBox> m_panels;
};

} // namespace

std::shared_ptr<QVAction> PreferenceShortcutClass::createInstance() const
{
    return std::make_shared<PreferenceShortcut>();
}

QOVA_REGISTER_PLUGIN(PreferenceShortcut, registry, bundle)
{
    return registry.registerClass(std::make_shared<PreferenceShortcutClass>());
}
