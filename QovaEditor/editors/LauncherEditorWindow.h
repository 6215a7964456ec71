#pragma once

#include "HotKeyHold.h"
#include "QVEEditingFrame.h"

#include <QVEHooks.h>

#include <QVariantMap>

#include <memory>

class LEAppView;
class LEDateView;
class LEKeyView;
class LEUSBView;
class QLabel;
class QStackedWidget;
class QVUSBManager;

/// The editing window of one launcher: one window whose view follows the launcher's type (hot
/// key, date, application, USB device; calendar and network launchers have none), working on a
/// copy of the parameters that OK writes back. While a hot-key launcher is shown the window
/// holds the engine's hot keys off, so the keys typed into it reach it and fire nothing.
///
/// Made by newEditor() on the shared editing frame: the launcher keeps the window until it
/// closes, and the window is deleted later, never inside its own call chain.
class LauncherEditorWindow : public QVEEditingFrame, public QVELauncherEditor
{
    Q_OBJECT

public:
    static std::shared_ptr<LauncherEditorWindow> newEditor(QVUSBManager *usbManager = nullptr);
    ~LauncherEditorWindow() override;

    // QVELauncherEditor
    void displayWithLauncher(const std::shared_ptr<QVLauncher> &launcher) override;
    void abortEditing() override;
    void makeFront() override;
    bool wantKeyEvent() override;
    void keyEvent(QKeyEvent *event) override;
    void windowDidBecomeKey() override;
    void windowDidResignKey() override;

    /// OK: the checks of the launcher's type, the equal-launcher check, then the writing back;
    /// the window stays open (isEdited()) when a check refuses.
    void stopEditing() override;

    std::shared_ptr<QVLauncher> launcher() const { return m_launcher; }
    bool holdsHotKeys() const { return m_hold.isTaken(); }
    LEKeyView *keyView() const { return m_keyView; }
    LEDateView *dateView() const { return m_dateView; }
    LEAppView *appView() const { return m_appView; }
    LEUSBView *usbView() const { return m_usbView; }
    QWidget *currentView() const;
    QLabel *descriptionField() const { return m_descriptionField; }
    QLabel *usedWarningField() const { return m_usedWarningField; }

protected:
    bool event(QEvent *event) override;

private:
    friend class QVEEditingFrame;
    explicit LauncherEditorWindow(QVUSBManager *usbManager);
    /// What OK and Cancel share: the frame saved and closed, the hold given back, the views let
    /// go of the launcher.
    void closeWindow();

    QVUSBManager *m_usbManager;
    std::shared_ptr<QVLauncher> m_launcher;
    QVariantMap m_params;
    HotKeyHold m_hold;

    QLabel *m_descriptionField;
    QLabel *m_usedWarningField;
    QStackedWidget *m_accessory;
    QWidget *m_noView;
    LEKeyView *m_keyView;
    LEDateView *m_dateView;
    LEAppView *m_appView;
    LEUSBView *m_usbView;
};
