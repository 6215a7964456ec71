/*
 * Edits a hot key: its code, an optional second key, press or release, repeat and delay. Both
 * codes and the delay are held as members, while release and repeat are read from their buttons.
 * Recorded keys and clicks go through setKey, which registers the inverse and then updates the
 * widgets. The owner passes key events to keyEvent while wantKeyEvent is true, and calls validate
 * before writeParams.
 */
#include "LEKeyView.h"

#include "KeyCode.h"
#include "KeyField.h"
#include "KeyText.h"
#include "LauncherEditorAlerts.h"
#include "UndoManager.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>

using namespace LauncherEditorAlerts;

namespace {

const QString kKeycode = QStringLiteral("launcherkeycode");
const QString kRelease = QStringLiteral("launcherkeyrelease");
const QString kRepeat = QStringLiteral("launcherkeyrepeat");
const QString kRepeatDelay = QStringLiteral("launcherkeyrepeatdelay");
const QString kSecondCode = QStringLiteral("launcherkeysecondcode");

} // namespace

LEKeyView::LEKeyView(QWidget *parent)
    : QWidget(parent)
    , m_keyField(new KeyField(KeyField::Role::FirstKey, this))
    , m_secondKeyField(new KeyField(KeyField::Role::SecondKey, this))
    , m_pressed(new QRadioButton(LauncherEditorAlerts::text(QStringLiteral("TexteRunWhenTheKeyIsPressed")), this))
    , m_released(new QRadioButton(LauncherEditorAlerts::text(QStringLiteral("TexteRunWhenTheKeyIsReleased")), this))
    , m_repeat(new QCheckBox(LauncherEditorAlerts::text(QStringLiteral("TexteRepeatWhileTheKeyIsHeld")), this))
    , m_delayField(new QLineEdit(this))
    , m_delayLabel(new QLabel(LauncherEditorAlerts::text(QStringLiteral("TexteEvery")), this))
    , m_delayInfo(new QLabel(LauncherEditorAlerts::text(QStringLiteral("TexteSeconds")), this))
{
    setObjectName(QStringLiteral("LEKeyView"));
    m_keyField->setAccessibleName(LauncherEditorAlerts::text(QStringLiteral("TexteKeyCombination")));
    m_keyField->setPlaceholderText(LauncherEditorAlerts::text(QStringLiteral("TextePressTheKeys")));
    m_secondKeyField->setAccessibleName(LauncherEditorAlerts::text(QStringLiteral("TexteSecondKey")));
    m_secondKeyField->setPlaceholderText(LauncherEditorAlerts::text(QStringLiteral("TexteNone")));
    setUpRepeatControls(this, m_pressed, m_released, m_repeat, m_delayField);

    auto *form = new QFormLayout(this);
    form->addRow(LauncherEditorAlerts::text(QStringLiteral("TexteKey")), m_keyField);
    form->addRow(LauncherEditorAlerts::text(QStringLiteral("TexteThenKey")), m_secondKeyField);
    form->addRow(m_pressed);
    form->addRow(m_released);
    auto *delayRow = new QHBoxLayout;
    delayRow->addWidget(m_repeat);
    delayRow->addWidget(m_delayLabel);
    delayRow->addWidget(m_delayField);
    delayRow->addWidget(m_delayInfo);
    form->addRow(delayRow);

    connect(m_keyField, &KeyField::keyRecorded, this, &LEKeyView::recordKey);
    // Only the first key reports a missing modifier here; the second key is checked with the first
    // one's modifiers.
    connect(m_keyField, &KeyField::modifierMissing, this,
        [] { alert(QStringLiteral("RaccourciImpossible"), QStringLiteral("PasToucheModificatrice"), {"OK"}); });
    connect(m_secondKeyField, &KeyField::keyRecorded, this, &LEKeyView::recordSecondKey);
    connect(m_secondKeyField, &KeyField::keyCleared, this, &LEKeyView::clearSecondKey);
    connect(m_pressed, &QRadioButton::clicked, this, [this] { modifyKeyPressedReleased(false); });
    connect(m_released, &QRadioButton::clicked, this, [this] { modifyKeyPressedReleased(true); });
    connect(m_repeat, &QCheckBox::clicked, this, &LEKeyView::modifyKeyRepeat);
    connect(m_delayField, &QLineEdit::editingFinished, this, &LEKeyView::modifyKeyRepeatDelay);
}

LEKeyView::~LEKeyView()
{
    // The registered inverses capture this and mustn't run once the view is gone.
    if (m_undo)
        m_undo->removeAllActionsWithTarget(this);
}

bool LEKeyView::released() const
{
    return m_released->isChecked();
}

bool LEKeyView::repeats() const
{
    return m_repeat->isChecked();
}

void LEKeyView::displayWithParams(const QVariantMap &params)
{
    m_isEdited = false;
    m_keycode = params.value(kKeycode).toInt();
    m_keyField->showKeycode(m_keycode);
    const bool onRelease = params.value(kRelease).toBool();
    m_released->setChecked(onRelease);
    m_pressed->setChecked(!onRelease);
    m_repeat->setChecked(params.value(kRepeat).toBool());
    m_repeatDelay = params.value(kRepeatDelay).toDouble();
    showDelay();
    // No second key is -1, not 0: codes from 0 up count as a key in validate and writeParams, so a
    // missing entry can't be left to toInt, which gives 0.
    m_secondKeycode = params.contains(kSecondCode) ? params.value(kSecondCode).toInt() : -1;
    m_secondKeyField->showKeycode(m_secondKeycode);
    // Comes after the buttons and the delay are set, because it works from both and may replace
    // the held delay.
    showControlsForKeyType();
    m_isEdited = true;
}

void LEKeyView::showDelay()
{
    m_delayField->setText(numberText(m_repeatDelay));
}

bool LEKeyView::wantKeyEvent() const
{
    return m_keyField->isRecording() || m_secondKeyField->isRecording();
}

void LEKeyView::keyEvent(QKeyEvent *event)
{
    // The first field has precedence; with neither recording, the event is dropped.
    if (m_keyField->isRecording())
        m_keyField->recordKeyEvent(event);
    else if (m_secondKeyField->isRecording())
        m_secondKeyField->recordKeyEvent(event);
}

void LEKeyView::recordKey(int keycode)
{
    setKey(keycode, m_secondKeycode, released(), repeats(), m_repeatDelay, false,
        format(QStringLiteral("AnnulerModifierTouche"), {qova::KeyText::shared().keystrokeStringWithKeycode(keycode)}));
}

void LEKeyView::recordSecondKey(int keycode)
{
    setKey(m_keycode, keycode, released(), repeats(), m_repeatDelay, false,
        format(
            QStringLiteral("AnnulerModifierSecondeTouche"), {qova::KeyText::shared().keyStringWithKeycode(keycode)}));
}

void LEKeyView::clearSecondKey()
{
    // The first key, release, repeat and delay are passed on unchanged; -1 alone removes the
    // second key.
    setKey(m_keycode, -1, released(), repeats(), m_repeatDelay, false,
        text(QStringLiteral("AnnulerSupprimerSecondeTouche")));
}

void LEKeyView::modifyKeyPressedReleased(bool onRelease)
{
    // The click already moved the radio buttons: put them back so that the inverse carries the
    // choice before it.
    m_released->setChecked(!onRelease);
    m_pressed->setChecked(onRelease);
    // The title's key ends in the new choice: AnnulerKeyReleased1 for release, AnnulerKeyReleased0
    // for press.
    setKey(m_keycode, m_secondKeycode, onRelease, repeats(), m_repeatDelay, false,
        text(QStringLiteral("AnnulerKeyReleased%1").arg(onRelease ? 1 : 0)));
}

void LEKeyView::modifyKeyRepeat(bool repeat)
{
    // The click has already switched the box, and setKey reads the old state from it, so it is put
    // back first. Ticking it with no delay held registers false and 0.0 as the inverse, then
    // applies true and 1.0.
    m_repeat->setChecked(!repeat);
    // Turning repeat on shows 1.0 in an empty field; that delay is the one held from now on.
    double delay = m_repeatDelay;
    if (repeat && delay <= 0.0)
        delay = 1.0;
    setKey(m_keycode, m_secondKeycode, released(), repeat, delay, false,
        text(QStringLiteral("AnnulerKeyRepeat%1").arg(repeat ? 1 : 0)));
}

void LEKeyView::modifyKeyRepeatDelay()
{
    const double delay = numberOf(m_delayField);
    // Ignores the signal during loading, while the delay field is disabled, and when the number is
    // unchanged.
    if (!m_isEdited || !m_delayField->isEnabled() || delay == m_repeatDelay)
        return;
    setKey(m_keycode, m_secondKeycode, released(), repeats(), delay, false,
        format(QStringLiteral("AnnulerModifierKeyDelay"), {numberText(delay)}));
}

void LEKeyView::setKey(int keycode, int secondKeycode, bool onRelease, bool repeat, double repeatDelay, bool isUndo,
    const QString &undoString)
{
    // Codes and delay come from the members, but release and repeat from the buttons, so a caller
    // reacting to a click has to restore the button before calling. The inverse runs through here
    // too and registers the values it replaces.
    if (m_undo) {
        const int oldKey = m_keycode;
        const int oldSecond = m_secondKeycode;
        const bool oldRelease = released();
        const bool oldRepeat = repeats();
        const double oldDelay = m_repeatDelay;
        m_undo->registerUndoWithTarget(this, [this, oldKey, oldSecond, oldRelease, oldRepeat, oldDelay] {
            setKey(oldKey, oldSecond, oldRelease, oldRepeat, oldDelay, true, {});
        });
        if (!isUndo)
            m_undo->setActionName(undoString);
    }
    if (keycode != m_keycode) {
        m_keycode = keycode;
        m_keyField->showKeycode(keycode);
    }
    if (secondKeycode != m_secondKeycode) {
        m_secondKeycode = secondKeycode;
        m_secondKeyField->showKeycode(secondKeycode);
    }
    // setChecked emits no clicked, so these lines don't lead back into the handlers.
    m_pressed->setChecked(!onRelease);
    m_released->setChecked(onRelease);
    m_repeat->setChecked(repeat);
    if (repeatDelay != m_repeatDelay) {
        m_repeatDelay = repeatDelay;
        showDelay();
    }
    // Has to be last: it reads the release button and the delay set just above.
    showControlsForKeyType();
}

void LEKeyView::showControlsForKeyType()
{
    // The delay returned replaces the held one, so the member follows what the shared helper
    // settles on for the field.
    m_repeatDelay = showRepeatControls(released(), m_repeat, m_delayField, {m_delayLabel, m_delayInfo}, m_repeatDelay);
}

bool LEKeyView::validate()
{
    // Code 0 means no key; a code for which the field shows no text is refused as well.
    if (m_keycode == 0 || m_keyField->text().isEmpty()) {
        alert(QStringLiteral("ImpossibleChangement"), QStringLiteral("AucunRaccourci"), {QStringLiteral("OK")});
        return false;
    }
    const qova::KeyText &keyText = qova::KeyText::shared();
    // A code that isn't a system hot key passes without an alert. For one that is, only the answer
    // 1 accepts it; any other makes validate return false.
    auto refusedAsSystem = [](int value) {
        return qova::KeyText::shared().isSystemHotkeycode(value)
            && alert(QStringLiteral("CombinaisonSysteme"), QStringLiteral("UtiliserCombinaison"),
                   {QStringLiteral("OK"), QStringLiteral("Modifier")})
            != 1;
    };
    if (refusedAsSystem(m_keycode))
        return false;
    // Swaps the first key's character part for the second key and keeps the modifiers: Ctrl+A
    // followed by B is checked as Ctrl+B. It is asked only once the first key has passed.
    if (m_secondKeycode >= 0 && refusedAsSystem((m_keycode & ~qova::KeyMask::kCharacterKey) + m_secondKeycode))
        return false;
    Q_UNUSED(keyText);
    return true;
}

void LEKeyView::writeParams(QVariantMap &params) const
{
    params.insert(kKeycode, m_keycode);
    params.insert(kRelease, released());
    params.insert(kRepeat, repeats());
    // A delay counts only for repeat on press: with 0.5 held, repeat on writes 0.5, while repeat
    // off or run on release writes 0.0.
    params.insert(kRepeatDelay, released() || !repeats() ? 0.0 : m_repeatDelay);
    // The map may still hold an earlier second key, so the entry is removed; displayWithParams
    // reads its absence as -1.
    if (m_secondKeycode >= 0)
        params.insert(kSecondCode, m_secondKeycode);
    else
        params.remove(kSecondCode);
}
