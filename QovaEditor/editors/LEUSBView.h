#pragma once

#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QVUSBManager;

namespace qova {
class UndoManager;
namespace hid {
struct HidDevice;
struct HidElement;
} // namespace hid
} // namespace qova

/// The launcher editor's view of a USB launcher: the device (chosen once, for a new launcher),
/// the button or wheel captured by using it while the window is active, the modifier keys to
/// hold, and the options of a button (press or release, repeat and its delay) or of a wheel
/// (the movement that makes one run).
class LEUSBView : public QWidget
{
    Q_OBJECT

public:
    explicit LEUSBView(QVUSBManager &manager, QWidget *parent = nullptr);
    ~LEUSBView() override;

    void setUndoManager(qova::UndoManager *undoManager) { m_undo = undoManager; }
    /// Reads the device list again and fills the view; a new launcher may choose its device.
    void displayWithParams(const QVariantMap &params, bool isNew);
    /// False (after telling the user) while nothing is captured.
    bool validate();
    void writeParams(QVariantMap &params) const;
    /// The window closes: stop listening and let the device list go.
    void finish();

    /// Listening follows the window's activation.
    void windowDidBecomeKey();
    void windowDidResignKey();
    /// A device element changed while the window is active.
    void HIDEvent(int value, const qova::hid::HidElement &element, const qova::hid::HidDevice &device);

    void setButton(int cookie, int usage, int modifiers, bool released, bool repeat, double repeatDelay, bool isUndo,
        const QString &undoString);
    void setWheel(int cookie, int modifiers, int increment, bool isUndo, const QString &undoString);

    /// The cookie and usage a button press is stored with: on a multi-key device, each times 8
    /// plus the key's index.
    static std::pair<int, int> buttonCookieAndUsage(
        const qova::hid::HidElement &element, const qova::hid::HidDevice &device, int value);
    /// The pop-up titles of devices: each product name, followed by as many spaces as make it
    /// differ from the titles before it.
    static QStringList deviceTitles(const QVariantList &devices);
    /// The modifier keys held now, as launcher bits (shift, control, option, command).
    static int currentModifiers();

    QComboBox *deviceButton() const { return m_deviceButton; }
    QLabel *infoField() const { return m_infoField; }
    QLabel *eventField() const { return m_eventField; }
    QLabel *problemField() const { return m_problemField; }
    /// What the view says while no button or wheel is chosen (or why there is none to choose).
    QLabel *emptyNote() const { return m_emptyNote; }
    QCheckBox *modifierCheck(int bit) const;
    QRadioButton *pressedOption() const { return m_pressed; }
    QRadioButton *releasedOption() const { return m_released; }
    QCheckBox *repeatCheck() const { return m_repeat; }
    QLineEdit *repeatDelayField() const { return m_delayField; }
    QLineEdit *wheelIncrementField() const { return m_incrementField; }
    QWidget *buttonOptions() const { return m_buttonView; }
    QWidget *wheelOptions() const { return m_wheelView; }
    int elementType() const { return m_elementType; }
    int cookie() const { return m_cookie; }
    int usage() const { return m_usage; }
    int modifiers() const { return m_modifiers; }
    double repeatDelay() const { return m_repeatDelay; }
    int wheelIncrement() const { return m_wheelIncrement; }
    int selectedDeviceIndex() const { return m_selectedDevice; }
    bool isListening() const { return m_listening; }

private:
    void modifyUSBDevice(int index);
    void modifyButtonPressedReleased(bool released);
    void modifyButtonRepeat(bool repeat);
    void modifyButtonRepeatDelay();
    void modifyWheelIncrement();
    void modifyModifiers();
    void showModifiers();
    void showControlsForUSBType();
    void registerInverse(bool isUndo, const QString &undoString);
    bool released() const;
    bool repeats() const;
    QVariantMap selectedDevice() const;

    QVUSBManager &m_manager;
    qova::UndoManager *m_undo = nullptr;
    QComboBox *m_deviceButton;
    QLabel *m_infoField;
    QLabel *m_eventField;
    QLabel *m_problemField;
    QWidget *m_modifierView;
    QList<QCheckBox *> m_modifierChecks;
    QStackedWidget *m_optionsStack;
    QWidget *m_emptyView;
    QLabel *m_emptyNote = nullptr;
    QWidget *m_buttonView;
    QWidget *m_wheelView;
    QRadioButton *m_pressed;
    QRadioButton *m_released;
    QCheckBox *m_repeat;
    QLineEdit *m_delayField;
    QLabel *m_delayLabel;
    QLineEdit *m_incrementField;

    QVariantList m_devices;
    int m_selectedDevice = -1;
    int m_elementType = -1;
    int m_cookie = 0;
    int m_modifiers = 0;
    int m_usage = 0;
    double m_repeatDelay = 1.0;
    int m_wheelIncrement = 10;
    bool m_isEdited = false;
    bool m_listening = false;
};
