#pragma once

#include <QVHostServices.h>

#include <functional>

/// The editor's answers to what the core and the plug-ins ask of their host: alerts and panels
/// through the installed PromptService, "is the engine running" by its bus name's owner, and the
/// rest from the platform layer.
///
/// Main thread only: the editor runs nothing on worker threads that reaches its host.
class QVEEditorHost : public QVHostServices
{
public:
    void playClicSound() override;
    QStringList recentAppPathArray() override;
    QStringList launchedAppPathArray() override;
    /// "Qova" is the engine: running when its bus name has an owner.
    bool isProcessLaunchedWithPathName(const QString &name) override;
    void openPreferencePanel(const QString &name) override;
    int runScript(const QString &source) override;

    QString stringWithPath(const QString &path) override;
    bool isTextFileAtPath(const QString &path) override;
    int typeForPath(const QString &path) override;
    int typeForTargetPath(const QString &path) override;
    QString targetPath(const QString &path) override;
    QString resolveAliasPath(const QString &path) override;
    QByteArray FSRefForPath(const QString &path) override;
    QString pathForFSRef(const QByteArray &reference) override;
    QImage iconImageForPathWithSize(const QString &path, int size) override;
    QByteArray iconDataForPathWithSize(const QString &path, int size) override;

    std::optional<QString> getDocumentOfTypesFromPath(const QStringList &types, const QString &path) override;
    std::optional<QString> getFolderFromPath(const QString &path) override;
    std::optional<QString> getApplicationFromPath(const QString &path) override;
    QFileDialog *openDocumentPanel() override;

    QString modifierStringWithKeycode(quint32 keyCode) override;
    unsigned char asciiForKeycode(quint32 keyCode) override;

    int runAlertPanel(const QString &title, const QString &message, const QString &button1, const QString &button2 = {},
        const QString &button3 = {}) override;
    void showNoticePanel(const QString &title, const QString &message, const QString &button) override;
    QString localizedHostString(const QString &key, const QString &defaultValue = {}) override;
    void showHelpWithSubject(const QString &subject) override;
    bool debugSwitch(const QString &key) override;
    int systemVersion() override;

    /// What showHelpWithSubject() does (the controller's help command).
    void setHelpHandler(std::function<void(const QString &)> handler) { m_help = std::move(handler); }

private:
    std::function<void(const QString &)> m_help;
};
