/*
 * Captures a button or wheel of a USB device as launcher settings and makes changes to them
 * undoable. displayWithParams loads a parameter map into members and widgets; device input then
 * arrives through HIDEvent while listening is on, and user edits through the modify handlers. Both
 * end in setButton or setWheel, which register the inverse from the current state before changing
 * it. Release and repeat are held by the widgets themselves, not by members. To save, validate
 * takes a number still being typed, writeParams copies the result out, and finish then empties the
 * device list that writeParams reads.
 */
#include "LEUSBView.h"

#include "KeyCode.h"
#include "KeyCodeTable.h"
#include "LauncherEditorAlerts.h"
#include "QVUSBManager.h"
#include "UndoManager.h"

#include <QVEStrings.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace LauncherEditorAlerts;
using namespace qova;

namespace {

// displayWithParams reads and writeParams writes with these same keys, so renaming one leaves
// values already stored under the old name unread.
const QString kVendor = QStringLiteral("launcherusbvendorid");
const QString kProduct = QStringLiteral("launcherusbproductid");
const QString kProductName = QStringLiteral("launcherusbproductname");
const QString kElementType = QStringLiteral("launcherusbtype");
const QString kCookie = QStringLiteral("launcherusbcookie");
const QString kModifiers = QStringLiteral("launcherusbmodifiers");
const QString kParams = QStringLiteral("launcherusbparamsdict");
// From here to kIncrement the keys belong to the nested map stored under kParams, not to the top
// level.
const QString kUsage = QStringLiteral("launcherusbbuttonusage");
const QString kRelease = QStringLiteral("launcherusbbuttonrelease");
const QString kRepeat = QStringLiteral("launcherusbbuttonrepeat");
const QString kRepeatDelay = QStringLiteral("launcherusbbuttonrepeatdelay");
const QString kIncrement = QStringLiteral("launcherusbwheelincrement");

// Stored under kElementType. Since 0 already means a button, m_elementType uses -1 for nothing
// captured.
constexpr int kButton = 0;
constexpr int kWheel = 1;
// The order is shared: entry i belongs to m_modifierChecks[i], and the constructor creates the
// boxes in this same order. Reordering one without the other would tie a box to the wrong key.
constexpr int kModifierBits[] = {KeyFlag::kShift, KeyFlag::kControl, KeyFlag::kOption, KeyFlag::kCommand};
constexpr int kModifierMask = KeyFlag::kShift | KeyFlag::kControl | KeyFlag::kOption | KeyFlag::kCommand;

} // namespace

// Members are initialised in the order the header declares them, so m_optionsStack must stay
// declared before its pages, and the pages before the controls that take them as parent. Qt's
// parent links then delete all these widgets with the view.
LEUSBView::LEUSBView(QVUSBManager &manager, QWidget *parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_deviceButton(new QComboBox(this))
    , m_infoField(new QLabel(this))
    , m_eventField(new QLabel(this))
    , m_problemField(new QLabel(this))
    , m_modifierView(new QWidget(this))
    , m_optionsStack(new QStackedWidget(this))
    , m_emptyView(new QWidget(m_optionsStack))
    , m_buttonView(new QWidget(m_optionsStack))
    , m_wheelView(new QWidget(m_optionsStack))
    , m_pressed(
          new QRadioButton(LauncherEditorAlerts::text(QStringLiteral("TexteRunWhenTheButtonIsPressed")), m_buttonView))
    , m_released(
          new QRadioButton(LauncherEditorAlerts::text(QStringLiteral("TexteRunWhenTheButtonIsReleased")), m_buttonView))
    , m_repeat(
          new QCheckBox(LauncherEditorAlerts::text(QStringLiteral("TexteRepeatWhileTheButtonIsHeld")), m_buttonView))
    , m_delayField(new QLineEdit(m_buttonView))
    , m_delayLabel(new QLabel(LauncherEditorAlerts::text(QStringLiteral("TexteSeconds")), m_buttonView))
    , m_incrementField(new QLineEdit(m_wheelView))
{
    setObjectName(QStringLiteral("LEUSBView"));
    m_deviceButton->setAccessibleName(LauncherEditorAlerts::text(QStringLiteral("TexteDevice")));
    m_infoField->setAccessibleName(LauncherEditorAlerts::text(QStringLiteral("TexteDeviceInformation")));
    m_eventField->setAccessibleName(LauncherEditorAlerts::text(QStringLiteral("TexteCapturedElement")));
    m_problemField->setAccessibleName(LauncherEditorAlerts::text(QStringLiteral("TexteDeviceProblem")));
    m_problemField->setWordWrap(true);
    m_problemField->setStyleSheet(QStringLiteral("color: #b00020"));
    m_problemField->hide();

    auto *modifierLayout = new QHBoxLayout(m_modifierView);
    modifierLayout->setContentsMargins(0, 0, 0, 0);
    modifierLayout->addWidget(new QLabel(LauncherEditorAlerts::text(QStringLiteral("TexteWith")), m_modifierView));
    const QString names[] = {LauncherEditorAlerts::text(QStringLiteral("TexteShift")),
        LauncherEditorAlerts::text(QStringLiteral("TexteCtrl")), LauncherEditorAlerts::text(QStringLiteral("TexteAlt")),
        LauncherEditorAlerts::text(QStringLiteral("TexteSuper"))};
    // Appending here is what gives m_modifierChecks the order of kModifierBits.
    for (const QString &name : names) {
        auto *check = new QCheckBox(name, m_modifierView);
        check->setAccessibleName(name);
        modifierLayout->addWidget(check);
        m_modifierChecks << check;
        connect(check, &QCheckBox::clicked, this, &LEUSBView::modifyModifiers);
    }
    modifierLayout->addStretch();

    // Also puts the two radio buttons in one exclusive group, on which the setChecked pairs
    // further down rely.
    setUpRepeatControls(this, m_pressed, m_released, m_repeat, m_delayField);
    auto *buttonLayout = new QVBoxLayout(m_buttonView);
    buttonLayout->addWidget(m_pressed);
    buttonLayout->addWidget(m_released);
    auto *delayRow = new QHBoxLayout;
    delayRow->addWidget(m_repeat);
    delayRow->addWidget(m_delayField);
    delayRow->addWidget(m_delayLabel);
    buttonLayout->addLayout(delayRow);

    m_incrementField->setAccessibleName(LauncherEditorAlerts::text(QStringLiteral("TexteWheelIncrement")));
    // Negative increments are accepted too. A blank field does not pass the validator, so
    // modifyWheelIncrement must still cope with one when validate calls it directly.
    m_incrementField->setValidator(new QIntValidator(-100000, 100000, m_incrementField));
    auto *wheelLayout = new QFormLayout(m_wheelView);
    wheelLayout->addRow(LauncherEditorAlerts::text(QStringLiteral("TexteRunEachTimeTheWheelTurns")), m_incrementField);

    // With nothing chosen yet, the empty view says what to do, or why there is nothing to choose.
    m_emptyNote = new QLabel(m_emptyView);
    m_emptyNote->setWordWrap(true);
    m_emptyNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_emptyNote->setAccessibleName(LauncherEditorAlerts::text(QStringLiteral("TexteDevices")));
    auto *emptyLayout = new QVBoxLayout(m_emptyView);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    emptyLayout->addWidget(m_emptyNote);
    emptyLayout->addStretch(1);
    m_optionsStack->addWidget(m_emptyView);
    m_optionsStack->addWidget(m_buttonView);
    m_optionsStack->addWidget(m_wheelView);

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->addRow(LauncherEditorAlerts::text(QStringLiteral("TexteDevice2")), m_deviceButton);
    form->addRow(QString(), m_infoField);
    layout->addLayout(form);
    layout->addWidget(m_problemField);
    layout->addWidget(m_eventField);
    layout->addWidget(m_modifierView);
    layout->addWidget(m_optionsStack);

    // activated and clicked come from user actions, not from setCurrentIndex or setChecked. The
    // view can therefore fill its widgets, or put them back, without running these handlers again.
    connect(m_deviceButton, &QComboBox::activated, this, &LEUSBView::modifyUSBDevice);
    connect(m_pressed, &QRadioButton::clicked, this, [this] { modifyButtonPressedReleased(false); });
    connect(m_released, &QRadioButton::clicked, this, [this] { modifyButtonPressedReleased(true); });
    connect(m_repeat, &QCheckBox::clicked, this, &LEUSBView::modifyButtonRepeat);
    connect(m_delayField, &QLineEdit::editingFinished, this, &LEUSBView::modifyButtonRepeatDelay);
    connect(m_incrementField, &QLineEdit::editingFinished, this, &LEUSBView::modifyWheelIncrement);
}

// The listening callback and the undo actions both capture this, so both are withdrawn here; one
// left behind would call into a destroyed view.
LEUSBView::~LEUSBView()
{
    finish();
    if (m_undo)
        m_undo->removeAllActionsWithTarget(this);
}

// Takes exactly one bit of kModifierBits; a combination of bits, or a bit not in the list, gives
// nullptr.
QCheckBox *LEUSBView::modifierCheck(int bit) const
{
    for (int i = 0; i < 4; ++i) {
        if (kModifierBits[i] == bit)
            return m_modifierChecks[i];
    }
    return nullptr;
}

// The result has the same size and order as devices, so a title and its device share an index.
// Three devices named "Pad" give "Pad", "Pad" with one space and "Pad" with two.
QStringList LEUSBView::deviceTitles(const QVariantList &devices)
{
    QStringList titles;
    for (const QVariant &device : devices) {
        QString title = device.toMap().value(QStringLiteral("productname")).toString();
        while (titles.contains(title))
            title += u' ';
        titles << title;
    }
    return titles;
}

// Asks the window system for the keys down at this moment, because input from the USB device
// brings no Qt key event to read them from. The mask drops flags that have no check box.
int LEUSBView::currentModifiers()
{
    return KeyCodeTable::flagsForQtModifiers(QGuiApplication::queryKeyboardModifiers()) & kModifierMask;
}

// On a multi-key device one element stands for several keys and value tells which. Cookie 5 with
// index 3 becomes 5 * 8 + 3 = 43, while cookie 6 starts at 48, so keys stay distinct as long as
// the index is below 8.
std::pair<int, int> LEUSBView::buttonCookieAndUsage(
    const hid::HidElement &element, const hid::HidDevice &device, int value)
{
    int cookie = int(element.cookie);
    int usage = int(element.usage);
    if (QVUSBManager::isMultiKeyDevice(device.info.vendorID, device.info.productID)) {
        const int index = QVUSBManager::multiKeyIndex(quint32(value));
        cookie = cookie * 8 + index;
        usage = usage * 8 + index;
    }
    return {cookie, usage};
}

// Gives an empty map when no device is selected, and also once finish has cleared the list, since
// value() returns a default for an index out of range.
QVariantMap LEUSBView::selectedDevice() const
{
    return m_selectedDevice < 0 ? QVariantMap() : m_devices.value(m_selectedDevice).toMap();
}

// Writes members and widgets directly instead of through setButton or setWheel, so opening a
// launcher registers no undo action.
void LEUSBView::displayWithParams(const QVariantMap &params, bool isNew)
{
    // While this is false, the delay and increment handlers ignore editingFinished, so half-filled
    // fields are not taken for user edits.
    m_isEdited = false;
    // Read again at each opening: a device plugged in since the last one is offered.
    m_manager.rebuildDevicesArray();
    m_devices = m_manager.devicesArray();
    m_deviceButton->clear();
    m_problemField->hide();
    const int vendor = params.value(kVendor).toInt();
    const int product = params.value(kProduct).toInt();
    int launcherDevice = -1;
    if (m_devices.isEmpty()) {
        m_deviceButton->addItem(text(QStringLiteral("NoUSBDevice")));
        // An empty list has two causes the user must handle differently: nothing suitable is
        // plugged in, or something is but cannot be read.
        const int unreadable = m_manager.unreadableDeviceCount();
        m_emptyNote->setText(unreadable > 0
                ? QVEStrings::counted(QStringLiteral("USBDevicesNotReadable"), unreadable,
                    QStringLiteral("A device is connected, but you may not read it. Install the udev rule the "
                                   "README describes (platform/hid/udev/70-qova-hidraw.rules), then open this "
                                   "window again."),
                    QStringLiteral("%n devices are connected, but you may not read them. Install the udev rule "
                                   "the README describes (platform/hid/udev/70-qova-hidraw.rules), then open "
                                   "this window again."))
                : QVEStrings::localized(QStringLiteral("USBNoDeviceConnected"),
                    QStringLiteral("No USB device with buttons or a wheel is connected. Plug one in, then open "
                                   "this window again.")));
    } else {
        m_emptyNote->setText(QVEStrings::localized(QStringLiteral("USBChooseThenPress"),
            QStringLiteral("Choose a device, then press one of its buttons or turn its wheel.")));
        // This prompt takes index 0, so device i sits at index i + 1 in the pop-up;
        // modifyUSBDevice subtracts the 1 again.
        m_deviceButton->addItem(text(QStringLiteral("ChooseUSBDevice")));
        const QStringList titles = deviceTitles(m_devices);
        for (int i = 0; i < m_devices.size(); ++i) {
            const QVariantMap device = m_devices.at(i).toMap();
            m_deviceButton->addItem(titles.at(i));
            // The stored launcher is matched by vendor and product only. If two connected devices
            // share both numbers, the later one in the list is taken.
            if (device.value(QStringLiteral("vendorID")).toInt() == vendor
                && device.value(QStringLiteral("productID")).toInt() == product) {
                launcherDevice = i;
                m_infoField->setText(format(QStringLiteral("USBDeviceInfo"),
                    {device.value(QStringLiteral("buttoncount")).toString(),
                        device.value(QStringLiteral("wheelcount")).toString()}));
            }
        }
    }
    m_selectedDevice = -1;
    if (!isNew) {
        if (launcherDevice >= 0) {
            m_deviceButton->setCurrentIndex(launcherDevice + 1);
            m_selectedDevice = launcherDevice;
        } else {
            // With the device absent, m_selectedDevice stays -1: nothing is listened to, and
            // writeParams leaves the stored vendor, product and name alone. The extra entry only
            // shows the user which device is meant.
            m_deviceButton->addItem(
                format(QStringLiteral("USBDeviceDisconnected"), {params.value(kProductName).toString()}));
            m_deviceButton->setCurrentIndex(m_deviceButton->count() - 1);
        }
        // The device of an existing launcher is fixed, whether it is connected or not.
        m_deviceButton->setEnabled(false);
    } else {
        m_deviceButton->setCurrentIndex(0);
        m_deviceButton->setEnabled(!m_devices.isEmpty());
    }

    // The contains test matters: a missing key would convert to 0, which is kButton, and an empty
    // launcher would look like a captured button.
    m_elementType = params.contains(kElementType) ? params.value(kElementType).toInt() : -1;
    m_cookie = params.value(kCookie).toInt();
    m_modifiers = params.value(kModifiers).toInt();
    const QVariantMap options = params.value(kParams).toMap();
    if (m_elementType == kButton) {
        m_usage = options.value(kUsage).toInt();
        // A missing delay reads as 0. It stays 0 while repeat is off, and modifyButtonRepeat
        // raises it to 1.0 when repeat is turned on.
        m_repeatDelay = options.value(kRepeatDelay).toDouble();
        m_eventField->setText(format(QStringLiteral("USBButtonEvent"), {QString::number(m_usage)}));
        const bool onRelease = options.value(kRelease).toBool();
        m_pressed->setChecked(!onRelease);
        m_released->setChecked(onRelease);
        m_repeat->setChecked(options.value(kRepeat).toBool());
        m_delayField->setText(numberText(m_repeatDelay));
    } else if (m_elementType == kWheel) {
        m_wheelIncrement = options.value(kIncrement).toInt();
        m_eventField->setText(text(QStringLiteral("USBWheelEvent")));
        m_incrementField->setText(QString::number(m_wheelIncrement));
    } else {
        // Any other stored number is also treated as nothing captured.
        m_elementType = -1;
        m_eventField->setText(isNew ? QString() : text(QStringLiteral("USBDeviceMakeEvent")));
    }
    showModifiers();
    // Comes after the radio buttons, repeat box and delay are set, because it reads them to decide
    // what is enabled and may clear the delay field.
    showControlsForUSBType();
    m_isEdited = true;
}

// Takes the one device choice a new launcher gets; the pop-up is disabled from then on.
void LEUSBView::modifyUSBDevice(int index)
{
    // Index 0 is the prompt or the "no device" entry, and an index past the list is the
    // disconnected entry. With 3 devices, 1 to 3 are accepted.
    if (index <= 0 || index > m_devices.size() || m_selectedDevice >= 0)
        return;
    m_deviceButton->setEnabled(false);
    m_selectedDevice = index - 1;
    const QVariantMap device = selectedDevice();
    m_infoField->setText(format(QStringLiteral("USBDeviceInfo"),
        {device.value(QStringLiteral("buttoncount")).toString(),
            device.value(QStringLiteral("wheelcount")).toString()}));
    m_eventField->setText(text(QStringLiteral("USBDeviceMakeEvent")));
    // Starts listening at once; otherwise the device would stay silent until the window was next
    // activated.
    windowDidBecomeKey();
}

// Does nothing until a device is selected, so a new launcher begins listening from modifyUSBDevice
// instead.
void LEUSBView::windowDidBecomeKey()
{
    if (m_selectedDevice < 0)
        return;
    QString error;
    // The callback holds this view, so the wait must be stopped before the view goes; the
    // destructor does so through finish.
    m_listening = m_manager.startWaitEventOfDevice(
        selectedDevice(), this,
        [this](int value, const hid::HidElement &element, const hid::HidDevice &device) {
            HIDEvent(value, element, device);
        },
        &error);
    // A successful start also hides the message left by an earlier failure.
    m_problemField->setVisible(!m_listening);
    if (!m_listening)
        m_problemField->setText(format(QStringLiteral("USBDeviceUnreadable"), {error}));
}

void LEUSBView::windowDidResignKey()
{
    if (m_selectedDevice < 0 || !m_listening)
        return;
    m_manager.stopWaitEventOfDevice(selectedDevice());
    m_listening = false;
}

// Stopping comes first because windowDidResignKey looks the device up in m_devices; with the list
// already cleared it would pass an empty map to the manager.
void LEUSBView::finish()
{
    windowDidResignKey();
    m_devices.clear();
}

// A first capture of a kind takes the modifier keys held now and default options. A further
// capture of the same kind changes the element but keeps the modifiers and options already set.
void LEUSBView::HIDEvent(int value, const hid::HidElement &element, const hid::HidDevice &device)
{
    const hid::ElementKind kind = hid::HidDeviceList::typeOfElementForDevice(element, device);
    if (kind == hid::ElementKind::Wheel) {
        if (m_elementType != kWheel)
            setWheel(
                int(element.cookie), currentModifiers(), 10, false, text(QStringLiteral("AnnulerSelectionnerMolette")));
        else
            setWheel(int(element.cookie), m_modifiers, m_wheelIncrement, false,
                text(QStringLiteral("AnnulerSelectionnerMolette")));
        return;
    }
    // A value of 0 is not a press; without this test, letting go of a button would capture it a
    // second time.
    if (kind != hid::ElementKind::Button || value == 0)
        return;
    const auto [cookie, usage] = buttonCookieAndUsage(element, device, value);
    const QString title = format(QStringLiteral("AnnulerSelectionnerBouton"), {QString::number(usage)});
    if (m_elementType != kButton)
        setButton(cookie, usage, currentModifiers(), false, false, 1.0, false, title);
    else
        setButton(cookie, usage, m_modifiers, released(), repeats(), m_repeatDelay, false, title);
}

bool LEUSBView::released() const
{
    return m_released->isChecked();
}

bool LEUSBView::repeats() const
{
    return m_repeat->isChecked();
}

// Must run before the caller changes anything, since it copies the current members and the state
// of the release and repeat widgets.
void LEUSBView::registerInverse(bool isUndo, const QString &undoString)
{
    if (!m_undo)
        return;
    // The first capture has nothing to go back to.
    if (m_elementType == kButton) {
        const int cookie = m_cookie;
        const int usage = m_usage;
        const int modifiers = m_modifiers;
        const bool onRelease = released();
        const bool repeat = repeats();
        const double delay = m_repeatDelay;
        // The values are captured by copy, so later edits do not alter what this action restores.
        // Replaying it goes through setButton, which registers an inverse in its turn.
        m_undo->registerUndoWithTarget(
            this, [=, this] { setButton(cookie, usage, modifiers, onRelease, repeat, delay, true, {}); });
    } else if (m_elementType == kWheel) {
        const int cookie = m_cookie;
        const int modifiers = m_modifiers;
        const int increment = m_wheelIncrement;
        m_undo->registerUndoWithTarget(this, [=, this] { setWheel(cookie, modifiers, increment, true, {}); });
    } else {
        return;
    }
    // A replayed action passes an empty title, so the name is set for fresh edits only.
    if (!isUndo)
        m_undo->setActionName(undoString);
}

// Every change to a captured button passes through here. On return the repeat box may differ from
// repeat, because showControlsForUSBType unchecks it when the button runs on release.
void LEUSBView::setButton(int cookie, int usage, int modifiers, bool onRelease, bool repeat, double repeatDelay,
    bool isUndo, const QString &undoString)
{
    registerInverse(isUndo, undoString);
    const bool wasButton = m_elementType == kButton;
    m_elementType = kButton;
    // wasButton is needed beside the cookie: m_cookie starts at 0, so a first button with cookie 0
    // would otherwise keep its usage and text unset.
    if (cookie != m_cookie || !wasButton) {
        m_cookie = cookie;
        m_usage = usage;
        m_eventField->setText(format(QStringLiteral("USBButtonEvent"), {QString::number(usage)}));
    }
    if (modifiers != m_modifiers) {
        m_modifiers = modifiers;
        showModifiers();
    }
    m_pressed->setChecked(!onRelease);
    m_released->setChecked(onRelease);
    m_repeat->setChecked(repeat);
    // The field is blank while repeat is off, so an unchanged delay may still have to be written.
    // With repeat still off, showControlsForUSBType blanks it again.
    if (repeatDelay != m_repeatDelay || m_delayField->text().isEmpty()) {
        m_repeatDelay = repeatDelay;
        m_delayField->setText(numberText(repeatDelay));
    }
    showControlsForUSBType();
}

// The wheel counterpart of setButton, with the same order: inverse first, then members, then
// widgets.
void LEUSBView::setWheel(int cookie, int modifiers, int increment, bool isUndo, const QString &undoString)
{
    registerInverse(isUndo, undoString);
    const bool wasWheel = m_elementType == kWheel;
    m_elementType = kWheel;
    if (cookie != m_cookie || !wasWheel) {
        m_cookie = cookie;
        m_eventField->setText(text(QStringLiteral("USBWheelEvent")));
    }
    if (modifiers != m_modifiers) {
        m_modifiers = modifiers;
        showModifiers();
    }
    // m_wheelIncrement starts at 10 and a first capture passes 10, so only the test for an empty
    // field gets "10" shown.
    if (increment != m_wheelIncrement || m_incrementField->text().isEmpty()) {
        m_wheelIncrement = increment;
        m_incrementField->setText(QString::number(increment));
    }
    showControlsForUSBType();
}

// Shows m_modifiers and discards whatever the boxes held: a mask of shift and option checks boxes
// 0 and 2 and unchecks 1 and 3.
void LEUSBView::showModifiers()
{
    for (int i = 0; i < 4; ++i)
        m_modifierChecks[i]->setChecked(m_modifiers & kModifierBits[i]);
}

void LEUSBView::showControlsForUSBType()
{
    m_modifierView->setVisible(m_elementType != -1);
    if (m_elementType == -1) {
        m_optionsStack->setCurrentWidget(m_emptyView);
        return;
    }
    if (m_elementType == kWheel) {
        m_optionsStack->setCurrentWidget(m_wheelView);
        return;
    }
    m_optionsStack->setCurrentWidget(m_buttonView);
    // The result must be stored: when repeat is on with a blank field and no positive delay, the
    // helper shows 1 and returns 1.0.
    m_repeatDelay = showRepeatControls(released(), m_repeat, m_delayField, {m_delayLabel}, m_repeatDelay);
}

void LEUSBView::modifyButtonPressedReleased(bool onRelease)
{
    // setButton's inverse reads the radio buttons, which the click has already moved, so they are
    // turned to the opposite choice first. For onRelease true, checking m_pressed is what unchecks
    // m_released, as the group is exclusive.
    m_released->setChecked(!onRelease);
    m_pressed->setChecked(onRelease);
    setButton(m_cookie, m_usage, m_modifiers, onRelease, repeats(), m_repeatDelay, false,
        text(QStringLiteral("AnnulerButtonReleased%1").arg(onRelease ? 1 : 0)));
}

void LEUSBView::modifyButtonRepeat(bool repeat)
{
    // Qt has already toggled the box; it is turned back so that the inverse records the state
    // before the click. setButton then applies the new one.
    m_repeat->setChecked(!repeat);
    // The delay shown when repeat is turned on is the one held, and so the one stored.
    const double delay = repeat && m_repeatDelay <= 0.0 ? 1.0 : m_repeatDelay;
    setButton(m_cookie, m_usage, m_modifiers, released(), repeat, delay, false,
        text(QStringLiteral("AnnulerButtonRepeat%1").arg(repeat ? 1 : 0)));
}

void LEUSBView::modifyButtonRepeatDelay()
{
    const double delay = numberOf(m_delayField);
    // A disabled field means repeat is off and the text is blank, which numberOf reads as 0.
    // Without that test, validate would replace a held delay of 1.0 with 0. The last test avoids
    // an undo action for an unchanged number.
    if (!m_isEdited || m_elementType != kButton || !m_delayField->isEnabled() || delay == m_repeatDelay)
        return;
    setButton(m_cookie, m_usage, m_modifiers, released(), repeats(), delay, false,
        format(QStringLiteral("AnnulerModifierButtonDelay"), {numberText(delay)}));
}

void LEUSBView::modifyWheelIncrement()
{
    bool ok = false;
    const int increment = m_incrementField->text().toInt(&ok);
    // Text that is blank or just a minus sign fails to convert, and the previous increment is
    // kept.
    if (!m_isEdited || m_elementType != kWheel || !ok || increment == m_wheelIncrement)
        return;
    setWheel(m_cookie, m_modifiers, increment, false,
        format(QStringLiteral("AnnulerModifierWheelIncrement"), {QString::number(increment)}));
}

// The new mask is built from the boxes, while m_modifiers keeps the old one until setButton or
// setWheel has registered the inverse.
void LEUSBView::modifyModifiers()
{
    if (m_elementType == -1)
        return;
    int modifiers = 0;
    for (int i = 0; i < 4; ++i) {
        if (m_modifierChecks[i]->isChecked())
            modifiers |= kModifierBits[i];
    }
    // The inverse must carry the modifiers before the click.
    const int clicked = modifiers;
    showModifiers();
    const QString title = text(QStringLiteral("AnnulerModifierTouchesModificatrices"));
    if (m_elementType == kButton)
        setButton(m_cookie, m_usage, clicked, released(), repeats(), m_repeatDelay, false, title);
    else
        setWheel(m_cookie, clicked, m_wheelIncrement, false, title);
}

// Call it before writeParams: the handlers below are what move a typed number into m_repeatDelay
// or m_wheelIncrement, and they may register an undo action in doing so.
bool LEUSBView::validate()
{
    if (m_elementType == -1) {
        alert(QStringLiteral("ImpossibleChangement"), QStringLiteral("AucunElementUSB"), {QStringLiteral("OK")});
        return false;
    }
    // A value typed but not yet taken by its field (OK pressed with the focus in it) counts.
    if (m_elementType == kButton)
        modifyButtonRepeatDelay();
    else
        modifyWheelIncrement();
    return true;
}

// Updates the caller's map in place, leaving other keys as they were. It expects a captured
// element; with none it would store a type of -1.
void LEUSBView::writeParams(QVariantMap &params) const
{
    params.insert(kElementType, m_elementType);
    if (m_selectedDevice >= 0) {
        const QVariantMap device = selectedDevice();
        params.insert(kVendor, device.value(QStringLiteral("vendorID")));
        params.insert(kProduct, device.value(QStringLiteral("productID")));
        params.insert(kProductName, device.value(QStringLiteral("productname")));
    }
    params.insert(kCookie, m_cookie);
    params.insert(kModifiers, m_modifiers);
    if (m_elementType == kButton) {
        // The nested map is replaced whole, so a launcher changed from wheel to button keeps no
        // wheel increment.
        params.insert(kParams,
            QVariantMap {
                {kUsage, m_usage}, {kRelease, released()}, {kRepeat, repeats()}, {kRepeatDelay, m_repeatDelay}});
    } else if (m_elementType == kWheel) {
        params.insert(kParams, QVariantMap {{kIncrement, m_wheelIncrement}});
    }
}
