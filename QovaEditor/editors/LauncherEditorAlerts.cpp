/*
 * Gives the launcher editor windows their texts, number conversion, repeat controls and alert
 * panels. Texts are looked up by key: text and format hand QVEStrings an English default from one
 * table, and alert builds its panel from the same keys. numberText and numberOf convert delays to
 * and from field text in the C locale. A window calls setUpRepeatControls once while building its
 * controls, then showRepeatControls after each change of the release or repeat choice, and must
 * store the delay that call returns.
 */
#include "LauncherEditorAlerts.h"

#include "QVHostServices.h"

#include <QVEStrings.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleValidator>
#include <QHash>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>

namespace {

// English texts of the keys these windows use; a string table may replace any of them.
const QHash<QString, QString> &defaults()
{
    // Built on the first call and shared afterwards, so returning a reference is valid for the
    // rest of the program. Entries containing %1 or %2 are meant for format; through text the
    // marks would stay visible. Keys ending in 1 and 0 form on and off pairs: LEUSBView adds the
    // digit itself, as in AnnulerButtonRepeat1 for repeat turned on.
    static const QHash<QString, QString> texts {
        {QStringLiteral("OK"), QStringLiteral("OK")},
        {QStringLiteral("Modifier"), QStringLiteral("Edit")},
        {QStringLiteral("Substituer"), QStringLiteral("Replace")},
        {QStringLiteral("ImpossibleChangement"), QStringLiteral("The change cannot be made")},
        {QStringLiteral("ParametreIncorrect"), QStringLiteral("A value is not valid.")},
        {QStringLiteral("AucunRaccourci"), QStringLiteral("Press a key combination first.")},
        {QStringLiteral("RaccourciImpossible"), QStringLiteral("This key cannot be used")},
        {QStringLiteral("PasToucheModificatrice"),
            QStringLiteral("A hot key needs a modifier key (Shift, Ctrl, Alt or Super), unless it is a function "
                           "key or a keypad key.")},
        {QStringLiteral("CombinaisonSysteme"), QStringLiteral("This combination is a shortcut of the desktop")},
        {QStringLiteral("UtiliserCombinaison"),
            QStringLiteral("The desktop may take this combination before Qova sees it. Use it anyway?")},
        {QStringLiteral("LanceurIdentique1"), QStringLiteral("An identical launcher exists")},
        {QStringLiteral("LanceurIdentique2"),
            QStringLiteral("Another launcher has the same settings. Replace this launcher with it everywhere?")},
        {QStringLiteral("AucunElementUSB"), QStringLiteral("Press a button or turn a wheel of the device first.")},
        {QStringLiteral("AucuneApplication"), QStringLiteral("Choose an application first.")},
        {QStringLiteral("TitreLanceur"), QStringLiteral("Launcher: %1")},
        {QStringLiteral("AttentionLanceurUtiliseX"),
            QStringLiteral("This launcher is used by several objects: changes apply to all of them.")},
        {QStringLiteral("AnnulerModifierTouche"), QStringLiteral("Key %1")},
        {QStringLiteral("AnnulerModifierSecondeTouche"), QStringLiteral("Second Key %1")},
        {QStringLiteral("AnnulerSupprimerSecondeTouche"), QStringLiteral("Remove Second Key")},
        {QStringLiteral("AnnulerKeyReleased1"), QStringLiteral("Run on Release")},
        {QStringLiteral("AnnulerKeyReleased0"), QStringLiteral("Run on Press")},
        {QStringLiteral("AnnulerKeyRepeat1"), QStringLiteral("Repeat")},
        {QStringLiteral("AnnulerKeyRepeat0"), QStringLiteral("No Repeat")},
        {QStringLiteral("AnnulerModifierKeyDelay"), QStringLiteral("Repeat Delay %1")},
        {QStringLiteral("AnnulerModifierDateHeure"), QStringLiteral("Time %1")},
        {QStringLiteral("AnnulerModifierDateType"), QStringLiteral("%1")},
        {QStringLiteral("AnnulerModifierExceed"), QStringLiteral("%1")},
        {QStringLiteral("AnnulerModifierApplication"), QStringLiteral("Application %1")},
        {QStringLiteral("AnnulerModifierAppEvent"), QStringLiteral("%1")},
        {QStringLiteral("AnnulerSelectionnerMolette"), QStringLiteral("Select Wheel")},
        {QStringLiteral("AnnulerSelectionnerBouton"), QStringLiteral("Select Button %1")},
        {QStringLiteral("AnnulerButtonReleased1"), QStringLiteral("Run on Release")},
        {QStringLiteral("AnnulerButtonReleased0"), QStringLiteral("Run on Press")},
        {QStringLiteral("AnnulerButtonRepeat1"), QStringLiteral("Repeat")},
        {QStringLiteral("AnnulerButtonRepeat0"), QStringLiteral("No Repeat")},
        {QStringLiteral("AnnulerModifierButtonDelay"), QStringLiteral("Repeat Delay %1")},
        {QStringLiteral("AnnulerModifierWheelIncrement"), QStringLiteral("Wheel Increment %1")},
        {QStringLiteral("AnnulerModifierTouchesModificatrices"), QStringLiteral("Modifier Keys")},
        {QStringLiteral("NoUSBDevice"), QStringLiteral("No USB device")},
        {QStringLiteral("ChooseUSBDevice"), QStringLiteral("Choose a device")},
        {QStringLiteral("USBDeviceInfo"), QStringLiteral("Buttons: %1, wheels: %2")},
        {QStringLiteral("USBDeviceDisconnected"), QStringLiteral("%1 (disconnected)")},
        {QStringLiteral("USBButtonEvent"), QStringLiteral("Button %1")},
        {QStringLiteral("USBWheelEvent"), QStringLiteral("Wheel")},
        {QStringLiteral("USBDeviceMakeEvent"), QStringLiteral("Press a button or turn a wheel of the device.")},
        {QStringLiteral("USBDeviceUnreadable"), QStringLiteral("The device cannot be read: %1")},
        {QStringLiteral("ChoisirApplication"), QStringLiteral("Choose an Application")},
        {QStringLiteral("Choisir"), QStringLiteral("Choose")},
        {QStringLiteral("DesactiverTousRaccourcis"), QStringLiteral("All hot keys off")},
        {QStringLiteral("DesactiverRaccourci"), QStringLiteral("Hot key %1 off")},
        {QStringLiteral("EditRuleTitle"), QStringLiteral("Rule of the context “%1”")},
        {QStringLiteral("LauncherHelpSubject"), QStringLiteral("Launchers")},
        {QStringLiteral("ContextHelpSubject"), QStringLiteral("Contexts")},
        {QStringLiteral("ContexteIdentique1"), QStringLiteral("An identical context exists")},
        {QStringLiteral("ContexteIdentique2"),
            QStringLiteral("Another context has the same type and application. Replace this context with it "
                           "everywhere? Its name and rules are then dropped.")},
        // The windows' labels, buttons and names.
        {QStringLiteral("TexteATimeThatPassedWhileQova"),
            QStringLiteral("A time that passed while Qova was not running:")},
        {QStringLiteral("TexteActive"), QStringLiteral("Active")},
        {QStringLiteral("TexteAddARule"), QStringLiteral("Add a rule")},
        {QStringLiteral("TexteAlt"), QStringLiteral("Alt")},
        {QStringLiteral("TexteApplication"), QStringLiteral("Application:")},
        {QStringLiteral("TexteAskWhatToDo"), QStringLiteral("Ask what to do")},
        {QStringLiteral("TexteAt"), QStringLiteral("At:")},
        {QStringLiteral("TexteCapturedElement"), QStringLiteral("Captured element")},
        {QStringLiteral("TexteComesToTheFront"), QStringLiteral("comes to the front")},
        {QStringLiteral("TexteCtrl"), QStringLiteral("Ctrl")},
        {QStringLiteral("TexteDay1"), QStringLiteral("Day %1")},
        {QStringLiteral("TexteDelete"), QStringLiteral("Delete")},
        {QStringLiteral("TexteDeleteTheSelectedRules"), QStringLiteral("Delete the selected rules")},
        {QStringLiteral("TexteDescription"), QStringLiteral("Description")},
        {QStringLiteral("TexteDevice"), QStringLiteral("Device")},
        {QStringLiteral("TexteDevice2"), QStringLiteral("Device:")},
        {QStringLiteral("TexteDeviceInformation"), QStringLiteral("Device information")},
        {QStringLiteral("TexteDeviceProblem"), QStringLiteral("Device problem")},
        {QStringLiteral("TexteDevices"), QStringLiteral("Devices")},
        {QStringLiteral("TexteDuplicate"), QStringLiteral("Duplicate")},
        {QStringLiteral("TexteEdit"), QStringLiteral("Edit")},
        {QStringLiteral("TexteEvent"), QStringLiteral("Event")},
        {QStringLiteral("TexteEvery"), QStringLiteral("Every")},
        {QStringLiteral("TexteEveryDay"), QStringLiteral("Every day")},
        {QStringLiteral("TexteEveryMonth"), QStringLiteral("Every month")},
        {QStringLiteral("TexteEveryWeek"), QStringLiteral("Every week")},
        {QStringLiteral("TexteHotKeySwitchedOff"), QStringLiteral("Hot key switched off:")},
        {QStringLiteral("TexteIcon"), QStringLiteral("Icon")},
        {QStringLiteral("TexteIgnoreIt"), QStringLiteral("Ignore it")},
        {QStringLiteral("TexteIsLaunched"), QStringLiteral("is launched")},
        {QStringLiteral("TexteKey"), QStringLiteral("Key:")},
        {QStringLiteral("TexteKeyCombination"), QStringLiteral("Key combination")},
        {QStringLiteral("TexteLeavesTheFront"), QStringLiteral("leaves the front")},
        {QStringLiteral("TexteNone"), QStringLiteral("None")},
        {QStringLiteral("TexteOnTheseDaysOfTheMonth"), QStringLiteral("On these days of the month")},
        {QStringLiteral("TexteOnTheseDaysOfTheWeek"), QStringLiteral("On these days of the week")},
        {QStringLiteral("TexteOneHotKeyOff"), QStringLiteral("One hot key off")},
        {QStringLiteral("TextePressTheKeys"), QStringLiteral("Press the keys")},
        {QStringLiteral("TexteQuits"), QStringLiteral("quits")},
        {QStringLiteral("TexteRepeatDelay"), QStringLiteral("Repeat delay")},
        {QStringLiteral("TexteRepeatWhileTheButtonIsHeld"), QStringLiteral("Repeat while the button is held, every")},
        {QStringLiteral("TexteRepeatWhileTheKeyIsHeld"), QStringLiteral("Repeat while the key is held")},
        {QStringLiteral("TexteRule"), QStringLiteral("Rule")},
        {QStringLiteral("TexteRules"), QStringLiteral("Rules")},
        {QStringLiteral("TexteRunAtOnce"), QStringLiteral("Run at once")},
        {QStringLiteral("TexteRunEachTimeTheWheelTurns"), QStringLiteral("Run each time the wheel turns by:")},
        {QStringLiteral("TexteRunWhenTheButtonIsPressed"), QStringLiteral("Run when the button is pressed")},
        {QStringLiteral("TexteRunWhenTheButtonIsReleased"), QStringLiteral("Run when the button is released")},
        {QStringLiteral("TexteRunWhenTheKeyIsPressed"), QStringLiteral("Run when the key is pressed")},
        {QStringLiteral("TexteRunWhenTheKeyIsReleased"), QStringLiteral("Run when the key is released")},
        {QStringLiteral("TexteSecondKey"), QStringLiteral("Second key")},
        {QStringLiteral("TexteSeconds"), QStringLiteral("seconds")},
        {QStringLiteral("TexteShift"), QStringLiteral("Shift")},
        {QStringLiteral("TexteSuper"), QStringLiteral("Super")},
        {QStringLiteral("TexteThenKey"), QStringLiteral("Then key:")},
        {QStringLiteral("TexteTime"), QStringLiteral("Time")},
        {QStringLiteral("TexteWarning"), QStringLiteral("Warning")},
        {QStringLiteral("TexteWheelIncrement"), QStringLiteral("Wheel increment")},
        {QStringLiteral("TexteWhen"), QStringLiteral("When:")},
        {QStringLiteral("TexteWhenTheTimePassedWhileQova"),
            QStringLiteral("When the time passed while Qova was not running")},
        {QStringLiteral("TexteWhileTheContextIsActive"), QStringLiteral("While the context is active:")},
        {QStringLiteral("TexteWith"), QStringLiteral("With:")},
    };
    return texts;
}

} // namespace

namespace LauncherEditorAlerts {

// A key absent from the table becomes its own default, so a forgotten entry shows up as the raw
// key rather than as a blank label. "NoUSBDevice" is passed on with "No USB device", an unlisted
// "Abc" with "Abc".
QString text(const QString &key)
{
    return QVEStrings::localized(key, defaults().value(key, key));
}

// Uses the same default rule as text. Arguments go in the order of their marks: USBDeviceInfo with
// "12" and "1" reads "Buttons: 12, wheels: 1" in the English default.
QString format(const QString &key, const QStringList &arguments)
{
    return QVEStrings::format(key, defaults().value(key, key), arguments);
}

// Writes at most six significant digits and drops trailing zeros: 1.0 gives "1", 0.25 gives "0.25"
// and 1234.5678 gives "1234.57". From 1000000 up the 'g' format turns to an exponent. The C locale
// keeps the decimal point whatever the user's language, which is the form numberOf reads.
QString numberText(double value)
{
    return QLocale::c().toString(value, 'g', 6);
}

// Blank or unreadable text gives 0.0, the same as a typed 0, so a caller that must tell them apart
// has to check the field itself. LEUSBView skips the call's result when the field is disabled,
// because a disabled delay field is blank.
double numberOf(const QLineEdit *field)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(field->text().trimmed(), &ok);
    return ok ? value : 0.0;
}

// Meant to be called once for a set of controls, as each call adds a new validator and a new
// button group. It connects no signals; the window does that itself.
void setUpRepeatControls(
    QObject *owner, QRadioButton *pressed, QRadioButton *released, QCheckBox *repeat, QLineEdit *delayField)
{
    // The accessible names are copies of the labels at this moment, so the controls must already
    // have their text, and a later change of label would not carry over.
    pressed->setAccessibleName(pressed->text());
    released->setAccessibleName(released->text());
    repeat->setAccessibleName(repeat->text());
    delayField->setAccessibleName(LauncherEditorAlerts::text(QStringLiteral("TexteRepeatDelay")));
    // Accepts 0 to 3600 with up to three decimals. The field owns the validator, so the two are
    // deleted together. A blank field does not count as acceptable input, yet showRepeatControls
    // can still blank it, since clear is not held back by a validator.
    delayField->setValidator(new QDoubleValidator(0.0, 3600.0, 3, delayField));
    // The group is exclusive by default: checking one button unchecks the other, and unchecking
    // the checked one has no effect by itself. Code that switches the choice therefore has to
    // check the other button. Owner keeps the group alive as its parent; the group does not own
    // the buttons.
    auto *group = new QButtonGroup(owner);
    group->addButton(pressed);
    group->addButton(released);
}

// Brings the repeat box, delay field and labels in line with the release choice, and returns the
// delay the caller must go on holding. Text already in an enabled field is left alone and not
// read, so a typed number has to be taken by the window's own handler.
double showRepeatControls(
    bool onRelease, QCheckBox *repeat, QLineEdit *delayField, const QList<QWidget *> &delayLabels, double heldDelay)
{
    // Repeating while held makes no sense for a run on release. The box has to be unchecked before
    // its state is read below, or the delay would stay enabled. Going back to a run on press does
    // not check it again.
    if (onRelease)
        repeat->setChecked(false);
    repeat->setEnabled(!onRelease);
    const bool on = repeat->isChecked();
    for (QWidget *label : delayLabels)
        label->setEnabled(on);
    delayField->setEnabled(on);
    if (!on) {
        // Only the display is blanked; the held delay is returned unchanged. With 0.25 held,
        // turning repeat off empties the field, and turning it on again brings "0.25" back.
        delayField->clear();
        return heldDelay;
    }
    // An empty field here usually means repeat was off until now, so the held delay is shown
    // again. A held 0 or less becomes 1.0 both in the field and in the returned value, which keeps
    // the two equal.
    if (delayField->text().isEmpty()) {
        if (heldDelay <= 0.0)
            heldDelay = 1.0;
        delayField->setText(numberText(heldDelay));
    }
    return heldDelay;
}

// Takes keys, not finished texts, and fills in no arguments, so a message with a %1 mark does not
// suit it. The result is whatever runAlertPanel returns for the user's choice.
int alert(const QString &titleKey, const QString &messageKey, const QStringList &buttonKeys)
{
    QStringList buttons;
    for (const QString &key : buttonKeys)
        buttons << text(key);
    // The panel call below takes exactly three button texts, and at() needs an existing index, so
    // missing ones are filled with empty strings. A list of just "OK" becomes "OK" and two empty
    // texts; a fourth key would be ignored.
    while (buttons.size() < 3)
        buttons << QString();
    return QVHostServices::current()->runAlertPanel(
        text(titleKey), text(messageKey), buttons.at(0), buttons.at(1), buttons.at(2));
}

} // namespace LauncherEditorAlerts
