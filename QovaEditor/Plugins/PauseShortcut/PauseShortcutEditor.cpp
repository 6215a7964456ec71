// The editor half of the pause family: the delay of a pause, the application of an application
// wait, the title and its switches of a window wait. Each of the wait views has a pop-up of its
// models, which enables the controls the chosen model uses.
#include "PauseShortcutData.h"

#include <ApplicationMenuButton.h>
#include <PluginExport.h>
#include <QVEditedChanges.h>
#include <QVEditorAction.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>

// Builds the settings view of a pause action, reads its stored values and proposes names for it.
// The category picks the controls: a delay field, a model pop-up with an application button, or a
// model pop-up with a title and two switches. Values run from readStoredValues into the edited
// values, and the controls bound in makeView work on those by key; a chosen application goes
// through modifyApplication instead. valuesShown then fits the controls to the edited model, so it
// relies on the widgets makeView has kept.
Q_LOGGING_CATEGORY(lcPauseEditor, "qova.plugins.pause")

namespace {

// The same keys name the stored data, the edited values and the bound controls, so a spelling must
// change in all of them together.
const QString kActionKey = QStringLiteral("Action");
const QString kSecondsKey = QStringLiteral("Seconds");
const QString kApplicationKey = QStringLiteral("Application");
const QString kTitleKey = QStringLiteral("Title");
const QString kIgnoreCaseKey = QStringLiteral("IgnoreCase");
const QString kInvertConditionKey = QStringLiteral("InvertCondition");

/// Seconds as the user types them: no trailing zeros ("2.5", "0").
class SecondsField : public QDoubleSpinBox
{
public:
    using QDoubleSpinBox::QDoubleSpinBox;

protected:
    // Ten counts significant digits, not decimals. Within the range set in makeView, neither 0.001
    // nor 31536000 is written with an exponent.
    QString textFromValue(double value) const override { return QString::number(value, 'g', 10); }
};

/// The stored name of an application: its program's file name (an ".app" goes).
QString applicationFileName(const QString &path)
{
    // "/opt/Writer.app" gives "Writer" and "/usr/bin/writer" stays "writer". The ending is matched
    // by case, and a path that ends in a slash gives an empty name.
    QString name = QFileInfo(path).fileName();
    if (name.endsWith(QLatin1String(".app")))
        name.chop(4);
    return name;
}

// Has to be owned by a shared_ptr, as createInstance arranges: the connections in makeView lock a
// weak_from_this pointer and would otherwise drop each chosen application.
class PauseShortcut : public QVEditorAction
{
public:
    PauseShortcut()
        : QVEditorAction(lcPauseEditor())
    {
    }

protected:
    bool engineRunsActions() const override { return true; }

    QVariantMap readStoredValues(const QVActionData &data, int model) const override
    {
        // A missing key or one of the wrong type reads as 0, empty or false. The default branch
        // also takes category 0, which the engine reports as an unknown kind.
        switch (PauseShortcutData::categoryOfAction(model)) {
        case 1:
            return {{kSecondsKey, data.real(kSecondsKey)}};
        case 2:
            return {{kApplicationKey, data.string(kApplicationKey)}};
        default: {
            // "Window open" reads no title and no case switch.
            const bool windowOpen = model == PauseShortcutData::kModelWindowOpen;
            return {{kTitleKey, windowOpen ? QString() : data.string(kTitleKey)},
                {kIgnoreCaseKey, windowOpen ? false : data.boolean(kIgnoreCaseKey)},
                {kInvertConditionKey, data.boolean(kInvertConditionKey)}};
        }
        }
    }

    QVariantMap valuesToEdit() override
    {
        // The switches are masked only in this returned map; readStoredValues still reads them for
        // this model.
        QVariantMap values = QVEditorAction::valuesToEdit();
        // A model that uses no switch shows them off.
        if (modelID() == PauseShortcutData::kModelFrontWindowChanged) {
            values.insert(kIgnoreCaseKey, false);
            values.insert(kInvertConditionKey, false);
        }
        return values;
    }

    std::optional<QString> suggestedName(const QVariantMap &values) const override
    {
        // The case and invert switches never propose a name.
        if (QVOnlyKeysChanged(editedValues(), values, {kIgnoreCaseKey, kInvertConditionKey}))
            return std::nullopt;
        // The naming method belongs to PauseShortcutClass; with a class of another type no name is
        // proposed.
        const auto cls = std::dynamic_pointer_cast<const PauseShortcutClass>(actionClass());
        if (!cls)
            return std::nullopt;
        // Compares the values before the edit with the proposed ones. A key absent from the
        // proposed values reads as 0 or empty, so a pause passes an empty application and title.
        const QStringList changed = QVChangedKeys(editedValues(), values);
        // A new model is named with the application or title shown; a delay, application or
        // title with the value given.
        return cls->nameForActionDelayApplicationTitle(values.value(kActionKey).toInt(),
            changed.contains(kActionKey) ? 0.0 : values.value(kSecondsKey).toDouble(),
            values.value(kApplicationKey).toString(), values.value(kTitleKey).toString());
    }

    QWidget *makeView(QWidget *parent) override
    {
        auto *view = new QWidget(parent);
        auto *layout = new QVBoxLayout(view);
        auto *form = new QFormLayout;
        layout->addLayout(form);
        switch (category()) {
        case 1: {
            auto *seconds = new SecondsField(view);
            // The limits are zero and 365 days, 31536000 seconds; the spin box clamps to them, so
            // a negative delay cannot be entered.
            seconds->setRange(0, 86400 * 365);
            seconds->setDecimals(3);
            seconds->setAccessibleName(text(QStringLiteral("TitreDelai"), QStringLiteral("Delay in seconds")));
            form->addRow(seconds->accessibleName() + u':', seconds);
            // The text inside is what takes the keys.
            if (auto *text = seconds->findChild<QLineEdit *>())
                text->setAccessibleName(seconds->accessibleName());
            bindNumber(
                kSecondsKey, seconds, QStringLiteral("AnnulerModifierDelai"), QStringLiteral("Change Delay to %1"));
            break;
        }
        case 2: {
            form->addRow(text(QStringLiteral("TitreCondition"), QStringLiteral("Wait for")) + u':',
                modelPopUp(view, PauseShortcutData::kModelAppLaunched, PauseShortcutData::kModelAppNotInFront));
            m_appButton = new ApplicationMenuButton(view);
            m_appButton->setAccessibleName(text(QStringLiteral("TitreApplication"), QStringLiteral("Application")));
            m_appLabel = new QLabel(m_appButton->accessibleName() + u':', view);
            form->addRow(m_appLabel, m_appButton);
            // A strong pointer in the lambdas would keep the action alive as long as its button;
            // with a weak one, a late signal finds nothing and is ignored.
            const std::weak_ptr<QVAction> weak = weak_from_this();
            QObject::connect(
                m_appButton, &ApplicationMenuButton::applicationChosen, m_appButton, [weak](const QString &path) {
                    if (const auto self = std::static_pointer_cast<PauseShortcut>(weak.lock()))
                        self->modifyApplication(path);
                });
            QObject::connect(m_appButton, &ApplicationMenuButton::otherRequested, m_appButton, [weak] {
                // The locked pointer is held to the end of the lambda, so the action outlives the
                // time its panel is open.
                const auto self = std::static_pointer_cast<PauseShortcut>(weak.lock());
                if (!self || !self->m_appButton)
                    return;
                // The panel starts at the shown application; Cancel changes nothing.
                if (const auto path = ApplicationMenuButton::chooseApplication(self->m_appButton->applicationPath()))
                    self->modifyApplication(*path);
            });
            break;
        }
        default: {
            form->addRow(text(QStringLiteral("TitreCondition"), QStringLiteral("Wait for")) + u':',
                modelPopUp(view, PauseShortcutData::kModelWindowOpen, PauseShortcutData::kModelFrontWindowChanged));
            m_titleField = new QLineEdit(view);
            m_titleField->setAccessibleName(text(QStringLiteral("TitreFenetre"), QStringLiteral("Window title")));
            m_titleLabel = new QLabel(m_titleField->accessibleName() + u':', view);
            form->addRow(m_titleLabel, m_titleField);
            bindLineEdit(
                kTitleKey, m_titleField, QStringLiteral("AnnulerModifierTitre"), QStringLiteral("Change Title to %1"));
            m_caseCheck = new QCheckBox(text(QStringLiteral("IgnorerCasse"), QStringLiteral("Ignore case")), view);
            m_caseCheck->setAccessibleName(m_caseCheck->text());
            form->addRow(QString(), m_caseCheck);
            bindCheckBox(kIgnoreCaseKey, m_caseCheck, QStringLiteral("AnnulerIgnorerCasse%1"),
                QStringLiteral("Ignore Case"), QStringLiteral("Match Case"));
            // Made without a text, since the wording depends on the model; valuesShown sets it.
            m_invertCheck = new QCheckBox(view);
            m_invertCheck->setAccessibleName(text(QStringLiteral("InverserCondition"), QStringLiteral("Invert")));
            form->addRow(QString(), m_invertCheck);
            bindCheckBox(kInvertConditionKey, m_invertCheck, QStringLiteral("AnnulerInverserCondition%1"),
                QStringLiteral("Invert Condition"), QStringLiteral("Do Not Invert Condition"));
            break;
        }
        }
        layout->addStretch(1);
        return view;
    }

    void valuesShown(const QStringList &) override
    {
        // The list of changed keys is not used: the state is worked out anew from the edited model
        // each time, so undo and a fresh choice end alike.
        const int model = editedModel();
        if (category() == 2 && m_appButton) {
            const bool named = PauseShortcutData::modelNamesApplication(model);
            m_appButton->setEnabled(named);
            m_appLabel->setEnabled(named);
            if (named) {
                // The empty text matters after a model that names no application: the branch below
                // blanks the text, so the name can be unchanged while the button shows nothing.
                if (m_appButton->applicationName() != edited(kApplicationKey).toString()
                    || m_appButton->text().isEmpty())
                    m_appButton->setApplicationName(edited(kApplicationKey).toString());
            } else {
                // The application stays in the data; the pop-up shows none.
                m_appButton->setText(QString());
                m_appButton->setIcon(QIcon());
            }
        } else if (category() == 3 && m_titleField) {
            // Relies on the four title models having consecutive numbers, from "is" to "ends"; a
            // model numbered between them would get the title field too.
            const bool usesTitle
                = model >= PauseShortcutData::kModelTitleIs && model <= PauseShortcutData::kModelTitleEnds;
            const bool usesInvert = model != PauseShortcutData::kModelFrontWindowChanged;
            m_titleField->setEnabled(usesTitle);
            m_titleLabel->setEnabled(usesTitle);
            m_caseCheck->setEnabled(usesTitle);
            m_invertCheck->setEnabled(usesInvert);
            m_invertCheck->setText(usesInvert
                    ? text(QStringLiteral("ActionInvertName%1").arg(model), QStringLiteral("Invert"))
                    : QString());
            // The field shows the edited title whenever the model uses it (undo back to such a
            // model shows it again); the other models show it empty, and OK stores it so.
            const QString shown = usesTitle ? edited(kTitleKey).toString() : QString();
            // Setting a text moves the cursor to the end, so an equal one is left alone. Signals
            // are blocked so that this refresh is not taken for typing.
            if (m_titleField->text() != shown) {
                const QSignalBlocker blocker(m_titleField);
                m_titleField->setText(shown);
            }
        }
    }

private:
    // Lists the family's models numbered from first to last, both included, with the model number
    // as the item's data.
    QComboBox *modelPopUp(QWidget *view, int first, int last)
    {
        auto *popUp = new QComboBox(view);
        popUp->setAccessibleName(text(QStringLiteral("TitreCondition"), QStringLiteral("Wait for")));
        for (int model : actionClass()->modelsID()) {
            if (model >= first && model <= last)
                popUp->addItem(actionClass()->titleOfModelID(model), model);
        }
        // Bound after filling, because the first item added to an empty combo box becomes current
        // and signals a change.
        bindPopUp(kActionKey, popUp, QStringLiteral("AnnulerSelectionnerAction"), QStringLiteral("Choose %1"));
        return popUp;
    }

    /// An application chosen from the pop-up or the panel: a step even when it is the one shown.
    void modifyApplication(const QString &path)
    {
        if (!isEdited() || path.isEmpty())
            return;
        // The name shown in the undo title may differ from the stored one: the button's title is
        // used only if the button already shows this very path.
        QString display = applicationFileName(path);
        if (m_appButton && m_appButton->applicationPath() == path && !m_appButton->applicationTitle().isEmpty())
            display = m_appButton->applicationTitle();
        // Only the file name is stored, not the path, so programs of the same name in different
        // folders are not told apart.
        modify(kApplicationKey, applicationFileName(path),
            undoTitle(
                QStringLiteral("AnnulerModifierApplication"), QStringLiteral("Change Application to %1"), display),
            true);
    }

    // The view owns these widgets. The pointers are null before makeView, for controls of another
    // category, and again once the view is destroyed.
    QPointer<ApplicationMenuButton> m_appButton;
    QPointer<QLabel> m_appLabel;
    QPointer<QLineEdit> m_titleField;
    QPointer<QLabel> m_titleLabel;
    QPointer<QCheckBox> m_caseCheck;
    QPointer<QCheckBox> m_invertCheck;
};

} // namespace

// The engine half defines this same member for its own action, so the two halves must be linked
// into separate binaries.
std::shared_ptr<QVAction> PauseShortcutClass::createInstance() const
{
    return std::make_shared<PauseShortcut>();
}

QOVA_REGISTER_PLUGIN(PauseShortcut, registry, bundle)
{
    return registry.registerClass(std::make_shared<PauseShortcutClass>());
}
