#pragma once

#include <QVEHooks.h>

#include <functional>

class QVEController;

/// The shell's window services for the core: the main window's selection and showing of new
/// objects, the model chooser and the exchange-file panels through the PromptService, the
/// missing-plug-in alert, and the window states. The editing windows' factories are set by the
/// layers that build those windows.
class QVEShellServices : public QVEWindowServices
{
public:
    explicit QVEShellServices(QVEController *controller);

    std::shared_ptr<QVEShortcutEditor> newShortcutEditor() override;
    std::shared_ptr<QVELauncherEditor> newLauncherEditor() override;
    std::shared_ptr<QVEContextEditor> newContextEditor() override;
    std::shared_ptr<QVActionEditorController> newActionEditor() override;

    void showMainObject(QVEMainObject *object) override;
    std::optional<QVariantMap> selectedContextDict() override;
    std::optional<QVariantMap> chooseModelForPasteboard(const QMimeData *pasteboard) override;
    void addMissingPlugin(const QString &className) override;
    void displayLibrary(int tab) override;
    QVariantMap windowStates() override;
    void restoreWindowStates(const QVariantMap &states) override;
    std::optional<QString> saveExchangeFilePath(const QString &title, const QString &proposedName) override;
    QStringList openExchangeFilePaths(const QString &title, const QString &prompt) override;
    bool waitForWork(const QString &title, const QString &text, QVEWork &work) override;

    // The editing windows' factories (null: no such window yet).
    std::function<std::shared_ptr<QVEShortcutEditor>()> shortcutEditorFactory;
    std::function<std::shared_ptr<QVELauncherEditor>()> launcherEditorFactory;
    std::function<std::shared_ptr<QVEContextEditor>()> contextEditorFactory;
    std::function<std::shared_ptr<QVActionEditorController>()> actionEditorFactory;

    /// The library window: shows it on a tab, gives and takes its state ("LibraryPref"). Set by
    /// the layer that builds it (null: no library window).
    struct LibraryWindow
    {
        std::function<void(int tab)> display;
        std::function<QVariantMap()> state;
        std::function<void(const QVariantMap &)> restore;
    };
    LibraryWindow library;

private:
    QVEController *m_controller;
};
