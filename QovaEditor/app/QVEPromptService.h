#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

class QWidget;

/// Every question the editor puts to its user: alerts, open and save panels, the model chooser.
/// Windows and services ask through current(); the program installs the real modal dialogs and
/// tests install scripted answers. The dialogs run their own event loop; nothing sleeps or polls.
class PromptService
{
public:
    /// Which button closed an alert (the values of QVHostServices::AlertReturn).
    enum Answer { FirstButton = 1, SecondButton = 0, ThirdButton = -1 };

    virtual ~PromptService();

    /// The services now installed: the modal dialogs unless a test installed its own.
    static std::shared_ptr<PromptService> current();
    static void install(std::shared_ptr<PromptService> service);

    /// A modal alert with up to three buttons (empty texts are left out; no button at all shows
    /// "OK"). The first button is the default.
    virtual int alert(const QString &title, const QString &message, const QStringList &buttons) = 0;
    /// A save panel: the chosen path, nullopt when cancelled.
    virtual std::optional<QString> saveFilePath(
        const QString &title, const QString &directory, const QString &proposedName, const QStringList &nameFilters)
        = 0;
    /// An open panel for files: the chosen paths, empty when cancelled.
    virtual QStringList openFilePaths(const QString &title, const QString &prompt, const QString &directory,
        const QStringList &nameFilters, bool multiple)
        = 0;
    /// An open panel for one folder.
    virtual std::optional<QString> folderPath(const QString &title, const QString &directory) = 0;
    /// The model chooser over its candidates {"modelclass", "modeltitle", "modelID"}: the chosen
    /// one, nullopt when cancelled or when there is none.
    virtual std::optional<QVariantMap> chooseModel(const QVariantList &candidates) = 0;
};

/// The real prompts: application-modal Qt dialogs over the active window.
class DialogPromptService : public PromptService
{
public:
    int alert(const QString &title, const QString &message, const QStringList &buttons) override;
    std::optional<QString> saveFilePath(const QString &title, const QString &directory, const QString &proposedName,
        const QStringList &nameFilters) override;
    QStringList openFilePaths(const QString &title, const QString &prompt, const QString &directory,
        const QStringList &nameFilters, bool multiple) override;
    std::optional<QString> folderPath(const QString &title, const QString &directory) override;
    std::optional<QVariantMap> chooseModel(const QVariantList &candidates) override;
};
