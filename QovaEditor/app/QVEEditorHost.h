#pragma once

#include <QVDesktopHostServices.h>

#include <QPoint>
#include <functional>
#include <optional>

class QWidget;

/// The editor's answers to what the core and the plug-ins ask of their host: alerts and panels
/// through the installed PromptService, "is the engine running" by its bus name's owner, and the
/// rest from the platform layer.
///
/// Main thread only: the editor runs nothing on worker threads that reaches its host.
class QVEEditorHost : public QVDesktopHostServices
{
public:
    void playClicSound() override;
    QStringList recentAppPathArray() override;
    QStringList launchedAppPathArray() override;
    /// "Qova" is the engine: running when its bus name has an owner.
    bool isProcessLaunchedWithPathName(const QString &name) override;
    int runScript(const QString &source) override;

    QImage iconImageForPathWithSize(const QString &path, int size) override;
    QByteArray iconDataForPathWithSize(const QString &path, int size) override;

    std::optional<QString> getDocumentOfTypesFromPath(const QStringList &types, const QString &path) override;
    std::optional<QString> getFolderFromPath(const QString &path) override;
    std::optional<QString> getApplicationFromPath(const QString &path) override;
    QFileDialog *openDocumentPanel() override;

    int runAlertPanel(const QString &title, const QString &message, const QString &button1, const QString &button2 = {},
        const QString &button3 = {}) override;
    void showNoticePanel(const QString &title, const QString &message, const QString &button) override;
    QString localizedHostString(const QString &key, const QString &defaultValue = {}) override;
    void showHelpWithSubject(const QString &subject) override;

    /// A ScreenPointPicker beside the asking window (the active window when none is given): the
    /// editor's answer to QVScreenPoint, installed with the host.
    static void pickScreenPoint(QWidget *askingWindow, std::function<void(std::optional<QPoint>)> done);

    /// Holds on the engine link's counted hot-key switch.
    void deactivateKeyCombo() override;
    void activateKeyCombo() override;

    /// What showHelpWithSubject() does (the controller's help command).
    void setHelpHandler(std::function<void(const QString &)> handler) { m_help = std::move(handler); }

private:
    std::function<void(const QString &)> m_help;
};
