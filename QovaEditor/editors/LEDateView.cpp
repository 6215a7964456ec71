/*
 * Edits a date launcher's time, type (0 daily, 1 weekly, 2 monthly), days and the code for a
 * passed date. Time, type and code are held as members, and changes to them go through
 * setDateTime, which registers the inverse first and then updates the widgets that differ. The
 * days live only in their check boxes and are read when writeParams runs. validate comes first,
 * because it also takes over a time still being typed.
 */
#include "LEDateView.h"

#include "LauncherEditorAlerts.h"
#include "TimeOfDayValidator.h"
#include "UndoManager.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace LauncherEditorAlerts;

namespace {

const QString kType = QStringLiteral("launcherdatetype");
const QString kTime = QStringLiteral("launcherdatetime");
const QString kDays = QStringLiteral("launcherdatedays");
const QString kWarnOver = QStringLiteral("launcherdatewarnover");

} // namespace

LEDateView::LEDateView(QWidget *parent)
    : QWidget(parent)
    , m_timeField(new QLineEdit(this))
    , m_weekdaysBox(new QGroupBox(LauncherEditorAlerts::text(QStringLiteral("TexteOnTheseDaysOfTheWeek")), this))
    , m_monthDaysBox(new QGroupBox(LauncherEditorAlerts::text(QStringLiteral("TexteOnTheseDaysOfTheMonth")), this))
    , m_exceed(new QComboBox(this))
{
    setObjectName(QStringLiteral("LEDateView"));
    m_timeField->setAccessibleName(LauncherEditorAlerts::text(QStringLiteral("TexteTime")));
    m_timeField->setPlaceholderText(QStringLiteral("12:00:00"));
    m_timeField->setValidator(new TimeOfDayValidator(m_timeField));

    auto *typeGroup = new QButtonGroup(this);
    const QString typeTitles[] = {LauncherEditorAlerts::text(QStringLiteral("TexteEveryDay")),
        LauncherEditorAlerts::text(QStringLiteral("TexteEveryWeek")),
        LauncherEditorAlerts::text(QStringLiteral("TexteEveryMonth"))};
    for (int type = 0; type < 3; ++type) {
        auto *option = new QRadioButton(typeTitles[type], this);
        option->setAccessibleName(typeTitles[type]);
        typeGroup->addButton(option, type);
        m_typeOptions << option;
        // clicked comes from a click and not from setChecked, so displaying values or undoing a
        // step doesn't land in modifyDateType again.
        connect(option, &QRadioButton::clicked, this, [this, type] { modifyDateType(type); });
    }

    auto *weekLayout = new QHBoxLayout(m_weekdaysBox);
    // Sunday first, as the weekdays are stored; named in the user's language.
    for (int weekday = 0; weekday < 7; ++weekday) {
        // QLocale counts Monday as 1 and Sunday as 7, while the stored weekday has Sunday as 0: 0
        // becomes 7, and 3 stays 3, Wednesday.
        const QString name = QLocale().dayName(weekday == 0 ? 7 : weekday, QLocale::ShortFormat);
        auto *check = new QCheckBox(name, m_weekdaysBox);
        check->setAccessibleName(QLocale().dayName(weekday == 0 ? 7 : weekday));
        weekLayout->addWidget(check);
        m_weekdays << check;
    }
    auto *monthLayout = new QGridLayout(m_monthDaysBox);
    for (int day = 1; day <= 31; ++day) {
        auto *check = new QCheckBox(QString::number(day), m_monthDaysBox);
        check->setAccessibleName(LauncherEditorAlerts::text(QStringLiteral("TexteDay1")).arg(day));
        // Seven days to a row: day 1 goes to row 0, column 0, and day 31 to row 4, column 2 (30 /
        // 7 and 30 % 7).
        monthLayout->addWidget(check, (day - 1) / 7, (day - 1) % 7);
        m_monthDays << check;
    }

    // Item data: the stored code (0 ignore, 1 ask, 2 run at once).
    m_exceed->addItem(LauncherEditorAlerts::text(QStringLiteral("TexteAskWhatToDo")), 1);
    m_exceed->addItem(LauncherEditorAlerts::text(QStringLiteral("TexteRunAtOnce")), 2);
    m_exceed->addItem(LauncherEditorAlerts::text(QStringLiteral("TexteIgnoreIt")), 0);
    m_exceed->setAccessibleName(LauncherEditorAlerts::text(QStringLiteral("TexteWhenTheTimePassedWhileQova")));

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->addRow(LauncherEditorAlerts::text(QStringLiteral("TexteAt")), m_timeField);
    layout->addLayout(form);
    for (QRadioButton *option : std::as_const(m_typeOptions))
        layout->addWidget(option);
    layout->addWidget(m_weekdaysBox);
    layout->addWidget(m_monthDaysBox);
    auto *exceedForm = new QFormLayout;
    exceedForm->addRow(LauncherEditorAlerts::text(QStringLiteral("TexteATimeThatPassedWhileQova")), m_exceed);
    layout->addLayout(exceedForm);

    // A line edit with a validator holds this signal back while its text isn't acceptable, so a
    // half-typed time doesn't become an undo step.
    connect(m_timeField, &QLineEdit::editingFinished, this, &LEDateView::modifyDateTime);
    connect(m_exceed, &QComboBox::activated, this, &LEDateView::modifyExceedType);
}

LEDateView::~LEDateView()
{
    // The registered inverses capture this and mustn't outlive the view.
    if (m_undo)
        m_undo->removeAllActionsWithTarget(this);
}

void LEDateView::displayWithParams(const QVariantMap &params)
{
    // While this is false, modifyDateTime registers nothing, so loading can't count as an edit.
    m_isEdited = false;
    // The type indexes m_typeOptions, so a stored value out of range is clamped: 5 becomes 2, and
    // -1 becomes 0. A missing one reads as 0, every day.
    m_lastType = qBound(0, params.value(kType).toInt(), 2);
    // Checking one option of the exclusive group unchecks the previous one, so exactly one is
    // checked after the loop.
    for (int type = 0; type < 3; ++type)
        m_typeOptions[type]->setChecked(type == m_lastType);
    m_lastTime = params.value(kTime).toString();
    m_timeField->setText(m_lastTime);
    showControlsForDateType();
    const QVariantList days = params.value(kDays).toList();
    for (const QVariant &value : days) {
        const int n = value.toInt();
        // The list is read by type: 3 means Wednesday in a weekly launcher, but the third of the
        // month, box 2, in a monthly one. Numbers out of range are skipped, which keeps both
        // indexes valid.
        if (m_lastType == 1 && n >= 0 && n <= 6)
            m_weekdays[n]->setChecked(true);
        else if (m_lastType == 2 && n >= 1 && n <= 31)
            m_monthDays[n - 1]->setChecked(true);
    }
    // A missing value reads as 0, ignore, and not as the 1 the member starts with.
    m_lastExceed = params.value(kWarnOver).toInt();
    selectExceed(m_lastExceed);
    m_isEdited = true;
}

void LEDateView::selectExceed(int code)
{
    // Looks the code up by item data, as the entries stand in the order 1, 2, 0: code 0 selects
    // index 2. An unknown code shows the first entry, while m_lastExceed keeps the code for
    // writeParams.
    const int index = m_exceed->findData(code);
    m_exceed->setCurrentIndex(index < 0 ? 0 : index);
}

void LEDateView::showControlsForDateType()
{
    // Boxes of a type not in use are disabled and cleared, so with type 0 all 38 end up unticked.
    const bool weekly = m_lastType == 1;
    const bool monthly = m_lastType == 2;
    m_weekdaysBox->setEnabled(weekly);
    m_monthDaysBox->setEnabled(monthly);
    if (!weekly) {
        for (QCheckBox *check : std::as_const(m_weekdays))
            check->setChecked(false);
    }
    if (!monthly) {
        for (QCheckBox *check : std::as_const(m_monthDays))
            check->setChecked(false);
    }
}

void LEDateView::modifyDateTime()
{
    const QString time = m_timeField->text();
    // Editing can finish without a change; equal text then leaves no empty undo step.
    if (!m_isEdited || time == m_lastTime)
        return;
    setDateTime(time, m_lastType, m_lastExceed, false, format(QStringLiteral("AnnulerModifierDateHeure"), {time}));
}

void LEDateView::modifyDateType(int type)
{
    if (type == m_lastType)
        return;
    // The click has already moved the radio button, but the inverse takes the old type from
    // m_lastType, so the button needn't be put back first.
    setDateTime(m_lastTime, type, m_lastExceed, false,
        format(QStringLiteral("AnnulerModifierDateType"), {m_typeOptions[type]->text()}));
}

void LEDateView::modifyExceedType()
{
    const int code = m_exceed->currentData().toInt();
    if (code == m_lastExceed)
        return;
    setDateTime(m_lastTime, m_lastType, code, false,
        format(QStringLiteral("AnnulerModifierExceed"), {m_exceed->currentText()}));
}

void LEDateView::setDateTime(const QString &time, int dateType, int exceedType, bool isUndo, const QString &undoString)
{
    // Reads the old values from the members before they change. Going from type 0 to 1 registers a
    // call with 0; that call comes back here as an undo and registers 1 in its turn. The title is
    // set only for the user's own change.
    if (m_undo) {
        const QString oldTime = m_lastTime;
        const int oldType = m_lastType;
        const int oldExceed = m_lastExceed;
        m_undo->registerUndoWithTarget(
            this, [this, oldTime, oldType, oldExceed] { setDateTime(oldTime, oldType, oldExceed, true, {}); });
        if (!isUndo)
            m_undo->setActionName(undoString);
    }
    if (time != m_lastTime) {
        m_lastTime = time;
        m_timeField->setText(time);
    }
    if (dateType != m_lastType) {
        m_lastType = dateType;
        for (int type = 0; type < 3; ++type)
            m_typeOptions[type]->setChecked(type == dateType);
        showControlsForDateType();
    } else {
        // A click on the option already checked keeps it checked.
        m_typeOptions[dateType]->setChecked(true);
    }
    if (exceedType != m_lastExceed) {
        m_lastExceed = exceedType;
        selectExceed(exceedType);
    }
}

bool LEDateView::validate()
{
    // Works on a copy, so a time that is refused stays in the field as the user typed it.
    QString time = m_timeField->text();
    m_timeField->validator()->fixup(time);
    int pos = 0;
    if (m_timeField->validator()->validate(time, pos) != QValidator::Acceptable) {
        alert(QStringLiteral("ImpossibleChangement"), QStringLiteral("ParametreIncorrect"), {QStringLiteral("OK")});
        return false;
    }
    // The corrected time has to be in the field first, since modifyDateTime reads it from there;
    // the change becomes an undo step like a typed one.
    if (time != m_lastTime) {
        m_timeField->setText(time);
        modifyDateTime();
    }
    return true;
}

void LEDateView::writeParams(QVariantMap &params) const
{
    params.insert(kTime, m_timeField->text());
    params.insert(kType, m_lastType);
    // Days go out in ascending order in the numbering displayWithParams reads: Sunday and
    // Wednesday give 0 and 3, and box 30 of the month gives 31. Type 0 writes an empty list, which
    // replaces days already in the map.
    QVariantList days;
    if (m_lastType == 1) {
        for (int weekday = 0; weekday < 7; ++weekday) {
            if (m_weekdays[weekday]->isChecked())
                days << weekday;
        }
    } else if (m_lastType == 2) {
        for (int day = 1; day <= 31; ++day) {
            if (m_monthDays[day - 1]->isChecked())
                days << day;
        }
    }
    params.insert(kDays, days);
    params.insert(kWarnOver, m_lastExceed);
}
