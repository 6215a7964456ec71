/*
 * Runs two modal panels that edit copies of parameter dictionaries: one for the repeat and the
 * pause, and one derived from it that adds the result codes and the longest wait. An edit call
 * loads the dictionary into members and controls, runs the modal loop and builds a new dictionary
 * from them, or returns nullopt on Cancel. In between, control signals lead to the modify methods,
 * which compare the control with its member and hand a real change to setRepeat or setResult.
 * Those two register the old values for undo before they update members and controls. The panels
 * are reused, so loading has to come before each run.
 */
#include "QVERunParamsEditor.h"

#include "QVEImages.h"
#include "QVERunParamsLabels.h"
#include "QVEStrings.h"
#include "QVEValues.h"
#include "QVHostServices.h"
#include "UndoManager.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

using namespace QVEValues;

// ---- Repeat setting ----

QVERepeat QVERepeat::ofStored(qint64 stored)
{
    if (stored >= 2)
        return {1, int(stored)};
    if (stored == 0)
        return {0, 1};
    if (stored == -1)
        return {-1, 0};
    // A value the panels do not name stays as the type, so stored() can give it back untouched: -5
    // becomes (-5, 0) and is written as -5 again.
    return {int(stored), 0};
}

QVERepeat QVERepeat::withCount(int newCount) const
{
    // The type is left alone for 0, so (1, 5) with 0 gives (1, 0), while (0, 1) with 5 gives (1,
    // 5) and (1, 5) with 1 gives (0, 1).
    QVERepeat repeat {type, newCount};
    if (newCount > 1)
        repeat.type = 1;
    else if (newCount == 1)
        repeat.type = 0;
    return repeat;
}

int QVERepeat::stored(int countField) const
{
    // The field is read for the counted type alone. An endless run has a disabled field whose text
    // means nothing, and it is stored as -1 whatever that text converts to.
    return type == 1 ? countField : type;
}

// ---- Modal loop ----

namespace {

QVEModalPanel::Runner &installedRunner()
{
    // Built on first use and returned by reference, so setRunner replaces the same object that
    // run() asks.
    static QVEModalPanel::Runner runner;
    return runner;
}

QString seconds(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

void QVEModalPanel::setRunner(Runner runner)
{
    installedRunner() = std::move(runner);
}

int QVEModalPanel::run(QDialog *dialog)
{
    dialog->setWindowModality(Qt::ApplicationModal);
    // The panels live on between runs, so the result of the last one is wiped; otherwise a runner
    // that reads the dialog's result could take an earlier OK for a new answer.
    dialog->setResult(0);
    // An empty function counts as no runner, which is how setRunner with null brings exec() back.
    if (installedRunner())
        return installedRunner()(dialog);
    return dialog->exec();
}

// ---- Run parameters ----

QVERunParamsEditor &QVERunParamsEditor::sharedEditor()
{
    // One panel for the process, as long as it runs.
    static auto *editor = new QVERunParamsEditor;
    return *editor;
}

QVERunParamsEditor::QVERunParamsEditor(QWidget *parent)
    : QDialog(parent)
    , m_undoManager(new qova::UndoManager(this))
{
    setWindowTitle(QVEStrings::text("RunParamsPanelTitle", "Run Parameters"));
    m_undoManager->setGroupsByEvent(false);

    m_titleField = new QLabel(this);
    m_titleField->setAccessibleName(QStringLiteral("Edited object"));
    m_timesOption = new QRadioButton(QVEStrings::text("RepeterFois", "Run"), this);
    m_timesOption->setAccessibleName(QStringLiteral("Counted runs"));
    m_infiniteOption = new QRadioButton(QVEStrings::text("RepeterInfiniment", "Run until stopped"), this);
    m_infiniteOption->setAccessibleName(QStringLiteral("Run until stopped"));
    auto *options = new QButtonGroup(this);
    options->addButton(m_timesOption);
    options->addButton(m_infiniteOption);
    m_timesField = new QLineEdit(this);
    m_timesField->setValidator(new QIntValidator(0, 1000000, m_timesField));
    m_timesField->setAccessibleName(QStringLiteral("Number of runs"));
    m_timesLabel = new QLabel(QVEStrings::text("Fois", "times"), this);
    m_pauseField = new QLineEdit(this);
    auto *pauseValidator = new QDoubleValidator(0, 86400, 3, m_pauseField);
    pauseValidator->setLocale(QLocale::c());
    m_pauseField->setValidator(pauseValidator);
    m_pauseField->setAccessibleName(QStringLiteral("Pause between runs"));

    m_grid = new QGridLayout;
    m_grid->addWidget(m_timesOption, 0, 0);
    m_grid->addWidget(m_timesField, 0, 1);
    m_grid->addWidget(m_timesLabel, 0, 2);
    m_grid->addWidget(m_infiniteOption, 1, 0, 1, 3);
    m_grid->addWidget(new QLabel(QVEStrings::text("PauseEntreExecutions", "Pause between runs"), this), 2, 0);
    m_grid->addWidget(m_pauseField, 2, 1);
    m_grid->addWidget(new QLabel(QVEStrings::text("Seconde", "s"), this), 2, 2);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_titleField);
    layout->addLayout(m_grid);
    layout->addWidget(buttons);

    // The options' tags: 1 counted, -1 until stopped (a group would take -1 for "any id").
    connect(m_timesOption, &QRadioButton::clicked, this, [this] { modifyRepeatType(1, m_timesOption->text()); });
    connect(m_infiniteOption, &QRadioButton::clicked, this, [this] { modifyRepeatType(-1, m_infiniteOption->text()); });
    // With a validator set, QLineEdit emits editingFinished only for acceptable text. Unacceptable
    // text therefore reaches no setter and is caught at OK by commitFields.
    connect(m_timesField, &QLineEdit::editingFinished, this, &QVERunParamsEditor::modifyTimes);
    connect(m_pauseField, &QLineEdit::editingFinished, this, &QVERunParamsEditor::modifyPause);
    connect(buttons, &QDialogButtonBox::accepted, this, &QVERunParamsEditor::stopPanel);
    connect(buttons, &QDialogButtonBox::rejected, this, &QVERunParamsEditor::abortPanel);
    // The panel is modal: its own history answers Undo and Redo while it is open.
    connect(new QShortcut(QKeySequence::Undo, this), &QShortcut::activated, m_undoManager, &qova::UndoManager::undo);
    connect(new QShortcut(QKeySequence::Redo, this), &QShortcut::activated, m_undoManager, &qova::UndoManager::redo);
}

std::optional<QVariantMap> QVERunParamsEditor::editRunParameters(const QVariantMap &params, const QString &title)
{
    openRunParams(params, title);
    // Any answer but Accepted discards the edits; the caller's dictionary was only read, so there
    // is nothing to restore.
    if (!runPanel())
        return std::nullopt;
    return runParamsResult(params);
}

void QVERunParamsEditor::openRunParams(const QVariantMap &params, const QString &title)
{
    // The members below are assigned directly, not through setRepeat, so opening leaves no undo
    // step and the history starts empty.
    m_undoManager->removeAllActions();
    m_titleField->setText(QStringLiteral("(%1)").arg(title));
    const QVERepeat repeat = QVERepeat::ofStored(intValue(params.value(QStringLiteral("runrepeatnum"))));
    m_repeatType = repeat.type;
    m_repeatTimes = repeat.count;
    // The radio buttons come first because showControlsForRepeatType reads them, and the count is
    // written before that call so that an endless run ends up with an empty field instead of 0.
    showRepeatType();
    m_timesField->setText(QString::number(m_repeatTimes));
    showControlsForRepeatType();
    m_pause = doubleValue(params.value(QStringLiteral("runrepeatpause")));
    m_pauseField->setText(seconds(m_pause));
}

QVariantMap QVERunParamsEditor::runParamsResult(const QVariantMap &params) const
{
    // Starting from a copy keeps the keys this panel does not edit.
    QVariantMap result = params;
    const QVERepeat repeat {m_repeatType, m_repeatTimes};
    // A typed count of 0 in the counted type is stored as 0, which ofStored reads as one run the
    // next time.
    result.insert(QStringLiteral("runrepeatnum"), qint64(repeat.stored(m_timesField->text().toInt())));
    result.insert(QStringLiteral("runrepeatpause"), m_pauseField->text().toDouble());
    return result;
}

bool QVERunParamsEditor::runPanel()
{
    // modifyTimes and modifyPause do nothing unless this flag is set, so fields that lose the
    // focus outside a run record no change.
    m_isEdited = true;
    const int answer = QVEModalPanel::run(this);
    // Cleared here as well, because Escape makes QDialog call reject() without going through
    // abortPanel.
    m_isEdited = false;
    return answer == QDialog::Accepted;
}

void QVERunParamsEditor::showRepeatType()
{
    // Any type other than -1 selects the counted option, including once and unnamed stored values.
    m_timesOption->setChecked(m_repeatType != -1);
    m_infiniteOption->setChecked(m_repeatType == -1);
}

void QVERunParamsEditor::showControlsForRepeatType()
{
    const bool infinite = m_infiniteOption->isChecked();
    m_timesLabel->setEnabled(!infinite);
    if (infinite)
        m_timesField->clear();
    m_timesField->setEnabled(!infinite);
}

bool QVERunParamsEditor::commitFields()
{
    // A disabled count field is exempt: it is emptied for an endless run, and an empty text is not
    // acceptable to the integer validator. Both fields are checked before either is committed, so
    // a refusal changes nothing.
    const bool timesTaken = !m_timesField->isEnabled() || m_timesField->hasAcceptableInput();
    if (!timesTaken || !m_pauseField->hasAcceptableInput())
        return false;
    // Values already taken by editingFinished equal the members by now, and the setters are then
    // skipped, so OK adds no second undo step for them.
    if (m_timesField->isEnabled())
        modifyTimes();
    modifyPause();
    return true;
}

void QVERunParamsEditor::stopPanel()
{
    if (!commitFields()) {
        if (const auto host = QVHostServices::current())
            host->runAlertPanel(QVEStrings::text("ImpossibleChangement", "The change cannot be made"),
                QVEStrings::text("ParametreIncorrect", "A value is not valid."), QStringLiteral("OK"), {}, {});
        return;
    }
    // The flag falls before the dialog closes, so a field that loses the focus while the panel
    // hides no longer records a change.
    m_isEdited = false;
    accept();
}

void QVERunParamsEditor::abortPanel()
{
    m_isEdited = false;
    reject();
}

void QVERunParamsEditor::modifyRepeatType(int tag, const QString &title)
{
    // The counted option stands for once and for several runs alike: clicking it while either
    // is chosen changes nothing and leaves no step.
    if (tag == m_repeatType || (tag != -1 && m_repeatType != -1))
        return;
    // Leaving the endless type asks for (1, 1), and withCount inside setRepeat turns that into (0,
    // 1), one run. The type becomes counted once a number above 1 is typed. Going endless sets the
    // count to 0.
    setRepeat(tag, tag != -1 ? 1 : 0, m_pause, false, title);
}

void QVERunParamsEditor::modifyTimes()
{
    if (!m_isEdited || !m_timesField->isEnabled())
        return;
    // Text that is no number converts to 0, but commitFields and the validated signal let only
    // acceptable text come this far.
    const int times = m_timesField->text().toInt();
    if (times == m_repeatTimes)
        return;
    setRepeat(m_repeatType, times, m_pause, false,
        QVEStrings::format(QStringLiteral("AnnulerModifierRepeatTimes"), QStringLiteral("Change Runs to %1"),
            {QString::number(times)}));
}

void QVERunParamsEditor::modifyPause()
{
    if (!m_isEdited)
        return;
    const double pause = m_pauseField->text().toDouble();
    if (pause == m_pause)
        return;
    setRepeat(m_repeatType, m_repeatTimes, pause, false,
        QVEStrings::format(
            QStringLiteral("AnnulerModifierPause"), QStringLiteral("Change Pause to %1 s"), {seconds(pause)}));
}

// Takes the whole state, so a single kind of undo step covers type, count and pause. Callers pass
// the current value for whatever they do not change.
void QVERunParamsEditor::setRepeat(int type, int times, double pause, bool isUndo, const QString &undoString)
{
    const int oldType = m_repeatType;
    const int oldTimes = m_repeatTimes;
    const double oldPause = m_pause;
    // The old values are captured before anything is assigned. Undoing calls this method again,
    // which registers the values being left, so the way back is recorded too.
    m_undoManager->registerUndo(
        [this, oldType, oldTimes, oldPause] { setRepeat(oldType, oldTimes, oldPause, true, {}); });
    if (!isUndo)
        m_undoManager->setActionName(undoString);
    // The type goes first because withCount starts from it, and because switching the controls may
    // clear the count field that is filled below.
    if (type != m_repeatType) {
        m_repeatType = type;
        showRepeatType();
        showControlsForRepeatType();
    }
    if (times != m_repeatTimes) {
        m_repeatTimes = times;
        // The count may correct the type: from (0, 1), typing 5 arrives here as (0, 5) and ends as
        // (1, 5). The radio buttons need no update, since both types show the counted option.
        const QVERepeat repeat = QVERepeat {m_repeatType, m_repeatTimes}.withCount(times);
        m_repeatType = repeat.type;
        m_timesField->setText(QString::number(times));
    }
    if (pause != m_pause) {
        m_pause = pause;
        m_pauseField->setText(seconds(pause));
    }
}

// ---- Run and result parameters ----

QVERunResultParamsEditor &QVERunResultParamsEditor::sharedEditor()
{
    // Allocated once and not destroyed at exit, so no widget is torn down after the application
    // object is gone.
    static auto *editor = new QVERunResultParamsEditor;
    return *editor;
}

QVERunResultParamsEditor::QVERunResultParamsEditor()
{
    setWindowTitle(QVEStrings::text("RunResultParamsPanelTitle", "Run and Result Parameters"));
    m_successButton = new QComboBox(this);
    m_successButton->setAccessibleName(QStringLiteral("On success"));
    m_failingButton = new QComboBox(this);
    m_failingButton->setAccessibleName(QStringLiteral("On failure"));
    for (int code = 0; code <= 6; ++code) {
        const QString title
            = QVEStrings::localized(QStringLiteral("ResultLabel%1").arg(code), QStringLiteral("result %1").arg(code));
        const QIcon icon = QVEImages::iconWithName(QStringLiteral("result%1").arg(code));
        // The code travels as item data, and selectTag looks it up there, so the selection does
        // not depend on the items' positions.
        m_successButton->addItem(icon, title, code);
        m_failingButton->addItem(icon, title, code);
    }
    m_delayField = new QLineEdit(this);
    auto *delayValidator = new QDoubleValidator(0, 86400, 3, m_delayField);
    delayValidator->setLocale(QLocale::c());
    m_delayField->setValidator(delayValidator);
    m_delayField->setAccessibleName(QStringLiteral("Longest wait"));

    // The base constructor has already filled rows 0 to 2 of this grid, so the result rows start
    // at 3.
    QGridLayout *rows = grid();
    rows->addWidget(new QLabel(QVEStrings::text("SiSucces", "On success"), this), 3, 0);
    rows->addWidget(m_successButton, 3, 1, 1, 2);
    rows->addWidget(new QLabel(QVEStrings::text("SiEchec", "On failure"), this), 4, 0);
    rows->addWidget(m_failingButton, 4, 1, 1, 2);
    rows->addWidget(new QLabel(QVEStrings::text("AttendreAuPlus", "Wait at most"), this), 5, 0);
    rows->addWidget(m_delayField, 5, 1);
    rows->addWidget(new QLabel(QVEStrings::text("Seconde", "s"), this), 5, 2);

    // activated is emitted for the user's choices and not for setCurrentIndex, so selectTag can
    // move the pop-up during undo without starting a new change.
    connect(m_successButton, &QComboBox::activated, this, &QVERunResultParamsEditor::modifySuccessType);
    connect(m_failingButton, &QComboBox::activated, this, &QVERunResultParamsEditor::modifyFailingType);
    connect(m_delayField, &QLineEdit::editingFinished, this, &QVERunResultParamsEditor::modifyDelay);
}

std::optional<QVariantMap> QVERunResultParamsEditor::editRunResultParameters(
    const QVariantMap &params, const QString &title)
{
    const QVariantMap runParams = params.value(QStringLiteral("runparams")).toMap();
    const QVariantMap resultParams = params.value(QStringLiteral("resultparams")).toMap();
    // Must precede the result controls' run, as it also empties the undo history that both sets of
    // values share.
    openRunParams(runParams, title);
    m_successType = int(intValue(resultParams.value(QStringLiteral("resultsuccess"))));
    m_failingType = int(intValue(resultParams.value(QStringLiteral("resultfailing"))));
    selectTag(m_successButton, m_successType);
    selectTag(m_failingButton, m_failingType);
    m_delay = doubleValue(resultParams.value(QStringLiteral("resultdelay")));
    m_delayField->setText(seconds(m_delay));
    if (!runPanel())
        return std::nullopt;

    QVariantMap result = resultParams;
    // The codes come from the members, not from the pop-ups: a stored code without an item shows
    // no selection, yet is written back unchanged if the user picks nothing.
    result.insert(QStringLiteral("resultsuccess"), qint64(m_successType));
    result.insert(QStringLiteral("resultfailing"), qint64(m_failingType));
    result.insert(QStringLiteral("resultdelay"), m_delayField->text().toDouble());
    return QVariantMap {
        {QStringLiteral("runparams"), runParamsResult(runParams)}, {QStringLiteral("resultparams"), result}};
}

void QVERunResultParamsEditor::selectTag(QComboBox *button, int tag)
{
    // A code no item carries leaves the pop-up without a selection; the code is kept.
    button->setCurrentIndex(button->findData(tag));
}

bool QVERunResultParamsEditor::commitFields()
{
    // The wait is checked before the base class commits anything, so a bad wait leaves the repeat
    // and the pause as they were. modifyDelay runs only after every field has passed.
    if (!m_delayField->hasAcceptableInput() || !QVERunParamsEditor::commitFields())
        return false;
    modifyDelay();
    return true;
}

void QVERunResultParamsEditor::modifySuccessType()
{
    const int code = m_successButton->currentData().toInt();
    // Without a selection the item data converts to 0, a real code, so the index has to be checked
    // before that 0 could be taken for a choice.
    if (m_successButton->currentIndex() < 0 || code == m_successType)
        return;
    setResult(code, m_failingType, m_delay, false,
        QVEStrings::format(QStringLiteral("AnnulerModidierTypeResultSuccess"), QStringLiteral("Change Success to %1"),
            {m_successButton->currentText()}));
}

void QVERunResultParamsEditor::modifyFailingType()
{
    const int code = m_failingButton->currentData().toInt();
    if (m_failingButton->currentIndex() < 0 || code == m_failingType)
        return;
    setResult(m_successType, code, m_delay, false,
        QVEStrings::format(QStringLiteral("AnnulerModidierTypeResultFailing"), QStringLiteral("Change Failure to %1"),
            {m_failingButton->currentText()}));
}

void QVERunResultParamsEditor::modifyDelay()
{
    if (!m_isEdited)
        return;
    const double delay = m_delayField->text().toDouble();
    if (delay == m_delay)
        return;
    setResult(m_successType, m_failingType, delay, false,
        QVEStrings::format(
            QStringLiteral("AnnulerModifierDelay"), QStringLiteral("Change Wait to %1 s"), {seconds(delay)}));
}

void QVERunResultParamsEditor::setResult(int success, int failing, double delay, bool isUndo, const QString &undoString)
{
    const int oldSuccess = m_successType;
    const int oldFailing = m_failingType;
    const double oldDelay = m_delay;
    // Uses the same manager as setRepeat, so changes to the repeat and to the result are undone in
    // the order they were made.
    m_undoManager->registerUndo(
        [this, oldSuccess, oldFailing, oldDelay] { setResult(oldSuccess, oldFailing, oldDelay, true, {}); });
    if (!isUndo)
        m_undoManager->setActionName(undoString);
    if (success != m_successType) {
        m_successType = success;
        selectTag(m_successButton, success);
    }
    if (failing != m_failingType) {
        m_failingType = failing;
        selectTag(m_failingButton, failing);
    }
    if (delay != m_delay) {
        m_delay = delay;
        m_delayField->setText(seconds(delay));
    }
}
