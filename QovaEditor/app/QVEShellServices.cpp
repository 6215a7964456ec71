#include "QVEShellServices.h"

#include "QVEController.h"
#include "QVEMainWindow.h"
#include "QVEPromptService.h"

#include <QVEModelsManager.h>

#include <QDir>

QVEShellServices::QVEShellServices(QVEController *controller)
    : m_controller(controller)
{
}

std::shared_ptr<QVEShortcutEditor> QVEShellServices::newShortcutEditor()
{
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
    if (candidates.isEmpty())
        return std::nullopt;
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
    if (const QVariantMap state = library.state ? library.state() : QVariantMap(); !state.isEmpty())
        states.insert(QStringLiteral("LibraryPref"), state);
    return states;
}

void QVEShellServices::restoreWindowStates(const QVariantMap &states)
{
    if (QVEMainWindow *window = m_controller->mainWindow())
        window->setWindowPref(states.value(QStringLiteral("WindowPref")).toMap());
    if (library.restore && states.contains(QStringLiteral("LibraryPref")))
        library.restore(states.value(QStringLiteral("LibraryPref")).toMap());
}

std::optional<QString> QVEShellServices::saveExchangeFilePath(const QString &title, const QString &proposedName)
{
    return PromptService::current()->saveFilePath(
        title, QDir::homePath(), proposedName, {QStringLiteral("Qova exchange files (*.qvex)")});
}

QStringList QVEShellServices::openExchangeFilePaths(const QString &title, const QString &prompt)
{
    return PromptService::current()->openFilePaths(
        title, prompt, QDir::homePath(), {QStringLiteral("Qova exchange files (*.qvex)")}, true);
}
