/*
 * Connects the core's requests for windows and panels to the editor's user interface. Requests
 * about the main window go through the controller, which is asked for the window every time
 * because it may have none. Editing windows and the library come from callable members that other
 * layers fill in, with a fallback or nothing done when they are unset. Questions go to the
 * installed PromptService, and waitForWork() runs a local event loop until the work ends or the
 * user cancels.
 */
#include "QVEShellServices.h"

#include "QVEController.h"
#include "QVEMainWindow.h"
#include "QVEPromptService.h"

#include <QVEModelsManager.h>
#include <QVEStrings.h>

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>

QVEShellServices::QVEShellServices(QVEController *controller)
    : m_controller(controller)
{
}

std::shared_ptr<QVEShortcutEditor> QVEShellServices::newShortcutEditor()
{
    // An unset factory falls back to the base class, as in the three methods that follow; calling
    // an empty std::function would throw.
    return shortcutEditorFactory ? shortcutEditorFactory() : QVEWindowServices::newShortcutEditor();
}

std::shared_ptr<QVELauncherEditor> QVEShellServices::newLauncherEditor()
{
    return launcherEditorFactory ? launcherEditorFactory() : QVEWindowServices::newLauncherEditor();
}

std::shared_ptr<QVEContextEditor> QVEShellServices::newContextEditor()
{
    return contextEditorFactory ? contextEditorFactory() : QVEWindowServices::newContextEditor();
}

std::shared_ptr<QVActionEditorController> QVEShellServices::newActionEditor()
{
    return actionEditorFactory ? actionEditorFactory() : QVEWindowServices::newActionEditor();
}

void QVEShellServices::showMainObject(QVEMainObject *object)
{
    if (QVEMainWindow *window = m_controller->mainWindow())
        window->showMainObject(object);
}

std::optional<QVariantMap> QVEShellServices::selectedContextDict()
{
    if (QVEMainWindow *window = m_controller->mainWindow())
        return window->selectedContextDict();
    return std::nullopt;
}

std::optional<QVariantMap> QVEShellServices::chooseModelForPasteboard(const QMimeData *pasteboard)
{
    const QVariantList candidates = QVEModelsManager::sharedManager().candidatesForPasteboard(pasteboard);
    // Checked before the window is raised, so a pasteboard that no model accepts does not bring
    // the editor to the front.
    if (candidates.isEmpty())
        return std::nullopt;
    // The window is brought forward first, so that the chooser opens over a window the user can
    // see.
    if (QVEMainWindow *window = m_controller->mainWindow()) {
        window->raise();
        window->activateWindow();
    }
    return PromptService::current()->chooseModel(candidates);
}

void QVEShellServices::addMissingPlugin(const QString &className)
{
    m_controller->addMissingPlugin(className);
}

void QVEShellServices::displayLibrary(int tab)
{
    if (library.display)
        library.display(tab);
    else
        QVEWindowServices::displayLibrary(tab);
}

QVariantMap QVEShellServices::windowStates()
{
    QVariantMap states;
    if (QVEMainWindow *window = m_controller->mainWindow())
        states.insert(QStringLiteral("WindowPref"), window->windowPref());
    // An empty state is left out altogether, and restoreWindowStates() relies on that: without the
    // key it does not touch the library.
    if (const QVariantMap state = library.state ? library.state() : QVariantMap(); !state.isEmpty())
        states.insert(QStringLiteral("LibraryPref"), state);
    return states;
}

void QVEShellServices::restoreWindowStates(const QVariantMap &states)
{
    // Unlike the library's, the main window's state is passed on even when the key is absent, and
    // is then an empty map.
    if (QVEMainWindow *window = m_controller->mainWindow())
        window->setWindowPref(states.value(QStringLiteral("WindowPref")).toMap());
    if (library.restore && states.contains(QStringLiteral("LibraryPref")))
        library.restore(states.value(QStringLiteral("LibraryPref")).toMap());
}

std::optional<QString> QVEShellServices::saveExchangeFilePath(const QString &title, const QString &proposedName)
{
    std::optional<QString> path = PromptService::current()->saveFilePath(
        title, QDir::homePath(), proposedName, {QStringLiteral("Qova exchange files (*.qvex)")});
    // The import panel looks for the extension: a name typed without one gets it.
    if (path && !path->isEmpty() && QFileInfo(*path).suffix().isEmpty())
        path->append(QStringLiteral(".qvex"));
    return path;
}

QStringList QVEShellServices::openExchangeFilePaths(const QString &title, const QString &prompt)
{
    return PromptService::current()->openFilePaths(title, prompt, QDir::homePath(),
        {QStringLiteral("Qova exchange files (*.qvex)"), QStringLiteral("All files (*)")}, true);
}

bool QVEShellServices::waitForWork(const QString &title, const QString &text, QVEWork &work)
{
    // Work that is already done must return here: the loop below ends only on finished or
    // canceled, and a finish from before the connection would not be heard.
    if (work.isFinished())
        return true;
    // A modal window with Cancel, shown only when the work lasts more than a moment; the event
    // loop keeps running meanwhile.
    QProgressDialog progress(text, QVEStrings::localized(QStringLiteral("Annuler"), QStringLiteral("Cancel")), 0, 0,
        m_controller ? m_controller->mainWindow() : nullptr);
    progress.setWindowTitle(title);
    progress.setAccessibleName(title);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    QEventLoop loop;
    // Both signals only end the loop; which of them came is not recorded.
    QObject::connect(&work, &QVEWork::finished, &loop, &QEventLoop::quit);
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    loop.exec();
    // The state of the work decides, not the signal that ended the loop: if Cancel is pressed just
    // as the work finishes, the result still counts and true is returned.
    if (!work.isFinished()) {
        work.cancel();
        return false;
    }
    return true;
}
