#pragma once

#include <QVariantList>
#include <QWidget>

class QCheckBox;
class QLabel;

/// The window that lists the USB devices of launchers that are not connected, with a
/// "do not warn me again" check box (the engine's user default "QVUSBMissingWindow").
class QVMissingDevicesWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char *kMissingWindowKey = "QVUSBMissingWindow";

    explicit QVMissingDevicesWindow(QWidget *parent = nullptr);

    /// Fills the window from the missing-device dictionaries ("deviceName", "Unknown" when
    /// absent; each name once) and shows it in front. Answers the list text.
    QString showMissingDevices(const QVariantList &devices);
    /// The OK button: remembers the check box, then closes the window.
    void USBMissingPanel();
    QCheckBox *dontShowAgainCheck() const { return m_dontShowAgain; }
    QString titleText() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void rememberCheckBox();

    QLabel *m_title;
    QLabel *m_description;
    QCheckBox *m_dontShowAgain;
};
