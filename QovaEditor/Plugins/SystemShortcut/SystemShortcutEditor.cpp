// The editor half of the system family: a pop-up of the commands and, for sleep, whether and
// when the computer wakes again (after a delay, or at a day and a time of day).
#include "SystemShortcutData.h"
#include "SystemWake.h"

#include <PluginExport.h>
#include <QVActionEditorController.h>
#include <QVClassImages.h>
#include <QVEditorAction.h>
#include <TimeOfDayValidator.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

Q_LOGGING_CATEGORY(lcSystemEditor, "qova.plugins.system.editor")

namespace {

const QString kSleepType = QStringLiteral("SleepType");
const QString kWakeSeconds = QStringLiteral("WakeSeconds");
// These numbers are the stored SleepType values and also the ids of the radio buttons in m_types,
// so a button id can be stored without translation. Renumbering them would change the meaning of
// saved actions.
constexpr int kNoWake = 0;
constexpr int kWakeDelay = 1;
constexpr int kWakeDate = 2;
// QSpinBox holds an int, so this is the most days a field can show. split() caps the days at it,
// which keeps the int(fields.days) casts in showSleep() from overflowing.
constexpr quint64 kMaxDays = std::numeric_limits<int>::max();

class SystemShortcut : public QVEditorAction
{
public:
    SystemShortcut()
        : QVEditorAction(lcSystemEditor())
    {
    }

    bool initWithDictionaryInEditor(const QVariantMap &dictionary) override
    {
        // The base class goes first: modelID() and workingData() below are read only once it has
        // accepted the dictionary.
        if (!QVEditorAction::initWithDictionaryInEditor(dictionary))
            return false;
        // Sleep data from before the wake-up gains both keys at once, so that a save writes them.
        if (modelID() == SystemShortcutData::kModelSleep && !workingData().contains(kSleepType)) {
            workingData().insert(kSleepType, 0);
            workingData().insert(kWakeSeconds, quint64(0));
        }
        return true;
    }

    // Only a sleep that also wakes the computer depends on the authorisation; plain sleep and the
    // other commands pass without it. The stored type is tested, not the one being edited in the
    // window.
    bool isValid() const override
    {
        return !(modelID() == SystemShortcutData::kModelSleep && stored(kSleepType).toInt() != kNoWake
            && !QVActionEditorController::isAuthenticated());
    }

protected:
    // The category decides which keys a model has: a module name for 2, the two wake values for 6,
    // nothing more for the rest. valuesToEdit() then fills in the wake keys where they are absent.
    QVariantMap readStoredValues(const QVActionData &data, int model) const override
    {
        switch (SystemShortcutData::categoryOfAction(model)) {
        case 2:
            return {{QStringLiteral("Module"), data.string(QStringLiteral("Module"))}};
        case 6:
            return {{kSleepType, int(data.integer(kSleepType))}, {kWakeSeconds, quint64(data.integer(kWakeSeconds))}};
        default:
            return {};
        }
    }

    // Guarantees that both wake keys exist whatever the model, since showSleep() and
    // sleepTypeChosen() read them without checking. valuesToCommit() takes them out again when the
    // final model is not sleep.
    QVariantMap valuesToEdit() override
    {
        QVariantMap values = editedValues();
        // Another model may become sleep while the window is open: it starts without a wake-up.
        if (!values.contains(kSleepType)) {
            values.insert(kSleepType, kNoWake);
            values.insert(kWakeSeconds, quint64(0));
        }
        return values;
    }

    // Builds the command pop-up and, below it, the wake-up box, which is created for every model
    // and merely hidden when the model is not sleep. That way the user can switch to sleep in the
    // pop-up without the view being rebuilt.
    QWidget *makeView(QWidget *parent) override
    {
        auto *view = new QWidget(parent);
        auto *layout = new QVBoxLayout(view);
        auto *models = new QComboBox(view);
        models->setAccessibleName(text(QStringLiteral("Commande"), QStringLiteral("Command")));
        // A model that the class does not list is appended, so that the pop-up still has an entry
        // for the action being edited.
        QList<int> offered = actionClass()->modelsID();
        if (!offered.contains(modelID()))
            offered << modelID();
        // The model number travels as item data; the position in the pop-up says nothing about it.
        for (const int model : std::as_const(offered))
            models->addItem(actionClass()->titleOfModelID(model), model);
        layout->addWidget(models);
        bindPopUp(QStringLiteral("Action"), models, QStringLiteral("AnnulerModifierAction"),
            QStringLiteral("Change Command to %1"));

        m_sleepBox = new QGroupBox(text(QStringLiteral("Reveil"), QStringLiteral("Wake-up")), view);
        m_sleepBox->setAccessibleName(m_sleepBox->title());
        auto *sleep = new QVBoxLayout(m_sleepBox);
        m_types = new QButtonGroup(m_sleepBox);
        // The button's group id is the sleep type itself: idClicked hands it straight to
        // sleepTypeChosen(), and button(type) finds the button again.
        const auto radio = [&](int type, const QString &title) {
            auto *button = new QRadioButton(title, m_sleepBox);
            button->setAccessibleName(title);
            m_types->addButton(button, type);
            sleep->addWidget(button);
        };
        radio(kNoWake, text(QStringLiteral("PasDeReveil"), QStringLiteral("Do not wake the computer")));
        radio(kWakeDelay, text(QStringLiteral("ReveilApres"), QStringLiteral("Wake it after a delay")));
        auto *delay = new QHBoxLayout;
        // Each box reports to the same handler, which recomputes the whole sum, so no box needs to
        // know its share of the seconds. The range starts at 0, the box's initial value, and the
        // signal is connected after it is set, so building the view records no change.
        const auto spin = [&](QHBoxLayout *row, const QString &label, int maximum) {
            auto *box = new QSpinBox(m_sleepBox);
            box->setRange(0, maximum);
            box->setAccessibleName(label);
            // Each step of the arrows is a value of its own; typed digits count when the field
            // is left or Return is pressed.
            box->setKeyboardTracking(false);
            row->addWidget(box);
            row->addWidget(new QLabel(label, m_sleepBox));
            QObject::connect(box, &QSpinBox::valueChanged, box, [this] { wakeControlChanged(); });
            return box;
        };
        m_days = spin(delay, text(QStringLiteral("Jours"), QStringLiteral("days")), int(kMaxDays));
        // The limits 23, 59 and 59 match what split() returns, so every delay has a single form:
        // 90 minutes are shown as 1 hour and 30 minutes.
        m_hours = spin(delay, text(QStringLiteral("Heures"), QStringLiteral("hours")), 23);
        m_minutes = spin(delay, text(QStringLiteral("Minutes"), QStringLiteral("minutes")), 59);
        m_seconds = spin(delay, text(QStringLiteral("Secondes"), QStringLiteral("seconds")), 59);
        sleep->addLayout(delay);
        radio(kWakeDate, text(QStringLiteral("ReveilLe"), QStringLiteral("Wake it on a day at a time")));
        auto *date = new QHBoxLayout;
        m_day = spin(date, text(QStringLiteral("Jour"), QStringLiteral("day (0 today)")), int(kMaxDays));
        m_time = new QLineEdit(m_sleepBox);
        m_time->setAccessibleName(text(QStringLiteral("Heure"), QStringLiteral("time of day")));
        m_time->setPlaceholderText(QStringLiteral("7:30:00"));
        m_time->setValidator(new TimeOfDayValidator(m_time));
        date->addWidget(m_time);
        date->addWidget(new QLabel(m_time->accessibleName(), m_sleepBox));
        sleep->addLayout(date);
        // With a validator set, QLineEdit emits editingFinished only for text the validator
        // accepts, so a half-typed time does not become a step.
        QObject::connect(m_time, &QLineEdit::editingFinished, m_time, [this] { wakeControlChanged(); });
        // idClicked comes from a click and not from setChecked(), which is why showSleep() can
        // check a button without blocking the group's signals.
        QObject::connect(m_types, &QButtonGroup::idClicked, m_sleepBox, [this](int type) { sleepTypeChosen(type); });
        layout->addWidget(m_sleepBox);
        // Must come last: it uses every control created above, and checks only m_sleepBox before
        // doing so.
        showSleep();
        return view;
    }

    void valuesShown(const QStringList &changedKeys) override
    {
        // The picture follows the command, so it is looked up only when the model changed, and a
        // model without an image leaves the current picture alone. The wake controls are refreshed
        // in either case, since a change of model also shows or hides their box.
        if (changedKeys.contains(QStringLiteral("Action")) && isEdited()) {
            const QImage image = QVClassImages::imageForModel(*actionClass(), editedModel(), 32);
            if (!image.isNull())
                setPossibleImageValue(image);
        }
        showSleep();
    }

    // Compares the incoming model with the one being edited; when they are equal there is nothing
    // to rename, so a change of the wake-up alone suggests no name.
    std::optional<QString> suggestedName(const QVariantMap &values) const override
    {
        const int model = values.value(QStringLiteral("Action")).toInt();
        if (model == editedModel())
            return std::nullopt;
        // The cast holds because SystemShortcut is local to this file and is created only by
        // SystemShortcutClass::createInstance().
        return static_cast<const SystemShortcutClass &>(*actionClass()).nameForAction(model);
    }

    // For sleep the seconds are taken from the fields once more, so a time typed but not yet
    // confirmed is included, and "do not wake" is written as 0 seconds. Any other model loses both
    // wake keys, which valuesToEdit() may have added.
    QVariantMap valuesToCommit() const override
    {
        QVariantMap values = editedValues();
        if (editedModel() == SystemShortcutData::kModelSleep) {
            values.insert(kWakeSeconds, fieldSeconds(values.value(kSleepType).toInt()));
        } else {
            values.remove(kSleepType);
            values.remove(kWakeSeconds);
        }
        return values;
    }

private:
    // What the wake fields of a sleep type stand for now.
    quint64 fieldSeconds(int type) const
    {
        // Without a view there are no fields to read, so the edited value stands as it is.
        if (!m_sleepBox)
            return edited(kWakeSeconds).toULongLong();
        switch (type) {
        case kWakeDelay:
            // 1 day, 2 hours, 3 minutes and 4 seconds give 86400 + 7200 + 180 + 4 = 93784.
            return SystemWake::join(m_days->value(), m_hours->value(), m_minutes->value(), m_seconds->value());
        case kWakeDate:
            // Day 1 at "7:30:00" gives 86400 + 27000 = 113400. Text that is not a time adds 0,
            // which means midnight of that day.
            return SystemWake::join(m_day->value(), 0, 0, 0) + SystemWake::secondsOfTimeText(m_time->text());
        default:
            return 0;
        }
    }

    // The reverse of fieldSeconds(): writes the edited type and seconds into the controls. The
    // fields of the types not chosen are disabled and emptied.
    void showSleep()
    {
        if (!m_sleepBox)
            return;
        m_sleepBox->setVisible(editedModel() == SystemShortcutData::kModelSleep);
        const int type = edited(kSleepType).toInt();
        const quint64 seconds = edited(kWakeSeconds).toULongLong();
        // Without the blockers the first setValue() would reach wakeControlChanged(), which would
        // store a sum of new and old fields. The array keeps the signals blocked until the
        // function returns.
        const QSignalBlocker blockers[] = {QSignalBlocker(m_days), QSignalBlocker(m_hours), QSignalBlocker(m_minutes),
            QSignalBlocker(m_seconds), QSignalBlocker(m_day), QSignalBlocker(m_time)};
        // A stored type without a button leaves the selection as it was; all the fields below are
        // then disabled and show 0 or nothing.
        if (QAbstractButton *button = m_types->button(type))
            button->setChecked(true);
        for (QSpinBox *box : {m_days, m_hours, m_minutes, m_seconds})
            box->setEnabled(type == kWakeDelay);
        m_day->setEnabled(type == kWakeDate);
        m_time->setEnabled(type == kWakeDate);
        // Without a wake-up 0 is split instead of the seconds, so a large leftover value is not
        // logged as too big when it is not even shown.
        const SystemWake::Fields fields = SystemWake::split(type == kNoWake ? 0 : seconds, kMaxDays);
        const bool delay = type == kWakeDelay;
        m_days->setValue(delay ? int(fields.days) : 0);
        m_hours->setValue(delay ? fields.hours : 0);
        m_minutes->setValue(delay ? fields.minutes : 0);
        m_seconds->setValue(delay ? fields.seconds : 0);
        m_day->setValue(type == kWakeDate ? int(fields.days) : 0);
        m_time->setText(type == kWakeDate ? SystemWake::timeOfDayText(fields) : QString());
    }

    void sleepTypeChosen(int type)
    {
        // Clicking the button that is already checked also emits idClicked; returning here avoids
        // an undo step that changes nothing.
        if (!isEdited() || type == edited(kSleepType).toInt())
            return;
        if (type != kNoWake && !QVActionEditorController::isAuthenticated()) {
            host()->runAlertPanel(
                text(QStringLiteral("FonctionInactive1"), QStringLiteral("Waking needs authorisation")),
                text(QStringLiteral("FonctionNonValide"),
                    QStringLiteral("Qova needs the administrator's authorisation to wake the computer.")),
                text(QStringLiteral("Authenticate"), QStringLiteral("Authenticate")));
            QVActionEditorController::requestAuthentication();
        }
        // The type changes whether the authorisation was granted or not.
        QString title = m_types->button(type) ? m_types->button(type)->text() : QString();
        // Only the type changes here, the seconds stay. 93784 seconds entered as a delay of 1 day
        // and 2:03:04 are then read as day 1 at "2:3:4".
        modify(kSleepType, type,
            undoTitle(QStringLiteral("AnnulerModifierSleepType"), QStringLiteral("Change Wake-up to %1"), title));
    }

    void wakeControlChanged()
    {
        // The handler can do nothing useful while no edit is under way, as there are no edited
        // values to change.
        if (!isEdited())
            return;
        const int type = edited(kSleepType).toInt();
        // Every action of a wake control is a step of its own.
        modify(kWakeSeconds, fieldSeconds(type),
            text(QStringLiteral("AnnulerModifierWakeSeconds"), QStringLiteral("Change Wake-up Time")), true);
    }

    // Becomes null when the view is destroyed. The group and the fields below are children of this
    // box and die with it, so testing this one pointer covers the plain ones too.
    QPointer<QGroupBox> m_sleepBox;
    QButtonGroup *m_types = nullptr;
    QSpinBox *m_days = nullptr;
    QSpinBox *m_hours = nullptr;
    QSpinBox *m_minutes = nullptr;
    QSpinBox *m_seconds = nullptr;
    QSpinBox *m_day = nullptr;
    QLineEdit *m_time = nullptr;
};

} // namespace

// Defined here and not beside the class's other methods because SystemShortcut is visible only in
// this file.
std::shared_ptr<QVAction> SystemShortcutClass::createInstance() const
{
    return std::make_shared<SystemShortcut>();
}

QOVA_REGISTER_PLUGIN(SystemShortcut, registry, bundle)
{
    return registry.registerClass(std::make_shared<SystemShortcutClass>());
}
