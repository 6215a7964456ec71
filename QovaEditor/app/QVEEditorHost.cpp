/*
 * Answers host requests by passing them on: files, processes, sounds and scripts to the platform
 * layer, dialogs to the current PromptService, hot-key holds to the engine link. The file choosers
 * share one pattern: work out a start folder, ask the prompt service, and return nullopt when
 * nothing was chosen. The only state kept here is the help handler, which has to be set before
 * help requests lead anywhere.
 */
#include "QVEEditorHost.h"

#include "QVEAppLog.h"
#include "QVEEngineLink.h"
#include "QVEPromptService.h"

#include <DocumentText.h>
#include <FileIcons.h>
#include <FileKinds.h>
#include <KeyText.h>
#include <Processes.h>
#include <QVEStrings.h>
#include <RecentApplications.h>
#include <RunningApplications.h>
#include <Sounds.h>
#include <SystemServices.h>
#include <UserDefaults.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

void QVEEditorHost::playClicSound()
{
    qova::Sounds::playClicSound();
}

QStringList QVEEditorHost::recentAppPathArray()
{
    return qova::RecentApplications::recentAppPathArray();
}

QStringList QVEEditorHost::launchedAppPathArray()
{
    return qova::RunningApplications::shared().launchedAppPathArray();
}

bool QVEEditorHost::isProcessLaunchedWithPathName(const QString &name)
{
    // A process of that name that does not own the engine's name is no engine the editor can
    // talk to (another user's, a stuck one).
    if (name == QLatin1String("Qova"))
        return QVEEngineLink::isEngineRunning();
    // Other names are looked up among the processes; only the engine is judged by its bus name.
    return qova::Processes::shared().isProcessLaunchedWithPathName(name);
}

int QVEEditorHost::runScript(const QString &source)
{
    return qova::SystemServices::runScript(source);
}

QImage QVEEditorHost::iconImageForPathWithSize(const QString &path, int size)
{
    return qova::FileIcons::iconImageForPath(path, size);
}

QByteArray QVEEditorHost::iconDataForPathWithSize(const QString &path, int size)
{
    return qova::FileIcons::iconDataForPath(path, size);
}

namespace {

// Finds the folder a chooser opens in. An existing folder is used itself, while anything else
// gives its parent: "/home/a/notes.txt" gives "/home/a". The parent is worked out from the text,
// so a file that has since been deleted still leads to its old folder, which is not checked for
// existence.
QString startFolder(const QString &path, const QString &fallback)
{
    if (path.isEmpty())
        return fallback;
    const QFileInfo info(path);
    return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

} // namespace

std::optional<QString> QVEEditorHost::getDocumentOfTypesFromPath(const QStringList &types, const QString &path)
{
    // Builds one filter for all types together: "txt" and "pdf" become the single entry "*.txt
    // *.pdf", so files of both kinds show at once.
    QStringList patterns;
    for (const QString &type : types) {
        // The type code of text files stands for every type the desktop takes as text.
        if (type == QLatin1String("'TEXT'"))
            patterns.append(qova::FileKinds::textFileGlobs());
        else
            patterns.append(QStringLiteral("*.") + type);
    }
    // The text globs can repeat a type that was also given by its extension.
    patterns.removeDuplicates();
    QStringList filters;
    // With no types the filter list stays empty, rather than holding one blank pattern.
    if (!patterns.isEmpty())
        filters << patterns.join(u' ');
    const QStringList chosen = PromptService::current()->openFilePaths(
        QVEStrings::localized(QStringLiteral("ChoisirDocument"), QStringLiteral("Choose a Document")),
        QVEStrings::localized(QStringLiteral("Choisir"), QStringLiteral("Choose")), startFolder(path, QDir::homePath()),
        filters, false);
    // An empty list means no choice was made; nullopt lets the caller tell that from a path.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.constFirst();
}

std::optional<QString> QVEEditorHost::getFolderFromPath(const QString &path)
{
    return PromptService::current()->folderPath(
        QVEStrings::localized(QStringLiteral("ChoisirDossier"), QStringLiteral("Choose a Folder")),
        startFolder(path, QDir::homePath()));
}

// Without a path the chooser opens where the system's desktop entries are installed. The second
// filter lets the user pick something other than a .desktop file, so callers must not count on
// that extension.
std::optional<QString> QVEEditorHost::getApplicationFromPath(const QString &path)
{
    const QStringList chosen = PromptService::current()->openFilePaths(
        QVEStrings::localized(QStringLiteral("ChoisirApplication"), QStringLiteral("Choose an Application")),
        QVEStrings::localized(QStringLiteral("Choisir"), QStringLiteral("Choose")),
        startFolder(path, QStringLiteral("/usr/share/applications")),
        {QStringLiteral("Applications (*.desktop)"), QStringLiteral("All files (*)")}, false);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.constFirst();
}

// Returns a new dialog, not yet shown, that is set up to pick one existing file. It has no parent,
// so the caller has to delete it or give it one. Unlike the choosers above, it does not go through
// the prompt service.
QFileDialog *QVEEditorHost::openDocumentPanel()
{
    auto *panel = new QFileDialog;
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setAccessibleName(
        QVEStrings::localized(QStringLiteral("ChoisirDocument"), QStringLiteral("Choose a Document")));
    return panel;
}

// Passes on all three button texts, including the empty defaults of the second and third, and
// returns the prompt service's answer unchanged.
int QVEEditorHost::runAlertPanel(const QString &title, const QString &message, const QString &button1,
    const QString &button2, const QString &button3)
{
    return PromptService::current()->alert(title, message, {button1, button2, button3});
}

// There is one button and so nothing to decide; the answer is dropped.
void QVEEditorHost::showNoticePanel(const QString &title, const QString &message, const QString &button)
{
    PromptService::current()->alert(title, message, {button});
}

QString QVEEditorHost::localizedHostString(const QString &key, const QString &defaultValue)
{
    return QVEStrings::localized(key, defaultValue);
}

// With no handler set, the request is only logged.
void QVEEditorHost::showHelpWithSubject(const QString &subject)
{
    if (m_help)
        m_help(subject);
    else
        qCInfo(lcEditorApp, "QVEController showHelpWithSubject %s: no help in this program", qPrintable(subject));
}

// Each call adds a hold in the link, so it must be matched by one activateKeyCombo(); otherwise
// the engine's hot keys stay off.
void QVEEditorHost::deactivateKeyCombo()
{
    QVEEngineLink::shared().deactivateKeyCombo();
}

void QVEEditorHost::activateKeyCombo()
{
    QVEEngineLink::shared().activateKeyCombo();
}
