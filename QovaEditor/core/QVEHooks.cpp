/*
 * Gives the core an answer for each window, panel and lookup request when no window layer is
 * present. Callers go through QVEWindowServices::current(), which hands out the installed services
 * or else one shared default object. The defaults open no editor, choose no file and keep no
 * window state, while waiting for work, finding applications and reading icons really work here.
 * waitForWork and QVEWork::finish() belong together: the wait runs a local event loop that the
 * finished signal ends.
 */
#include "QVEHooks.h"

#include "QVEditorLog.h"

#include "FileIcons.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QStandardPaths>

QVEShortcutEditor::~QVEShortcutEditor() = default;
QVELauncherEditor::~QVELauncherEditor() = default;
QVEContextEditor::~QVEContextEditor() = default;
QVEWindowServices::~QVEWindowServices() = default;

namespace {

// The one installed pointer, made at first use and empty until install() is called. Both current()
// and install() go through this reference.
std::shared_ptr<QVEWindowServices> &installed()
{
    static std::shared_ptr<QVEWindowServices> services;
    return services;
}

} // namespace

std::shared_ptr<QVEWindowServices> QVEWindowServices::current()
{
    static const auto defaults = std::make_shared<QVEWindowServices>();
    return installed() ? installed() : defaults;
}

void QVEWindowServices::install(std::shared_ptr<QVEWindowServices> services)
{
    // Replaces the shared pointer only: a caller that still holds the result of an earlier
    // current() keeps those services alive.
    installed() = std::move(services);
}

std::shared_ptr<QVEShortcutEditor> QVEWindowServices::newShortcutEditor()
{
    qCDebug(lcEditorModels, "QVEWindowServices newShortcutEditor: no editing windows in this program");
    return nullptr;
}

std::shared_ptr<QVELauncherEditor> QVEWindowServices::newLauncherEditor()
{
    qCDebug(lcEditorModels, "QVEWindowServices newLauncherEditor: no editing windows in this program");
    return nullptr;
}

std::shared_ptr<QVEContextEditor> QVEWindowServices::newContextEditor()
{
    qCDebug(lcEditorModels, "QVEWindowServices newContextEditor: no editing windows in this program");
    return nullptr;
}

std::shared_ptr<QVActionEditorController> QVEWindowServices::newActionEditor()
{
    qCDebug(lcEditorModels, "QVEWindowServices newActionEditor: no editing windows in this program");
    return nullptr;
}

void QVEWindowServices::showMainObject(QVEMainObject *)
{
}

std::optional<QVariantMap> QVEWindowServices::selectedContextDict()
{
    return std::nullopt;
}

std::optional<QVariantMap> QVEWindowServices::chooseModelForPasteboard(const QMimeData *)
{
    qCInfo(lcEditorModels, "QVEWindowServices: no model chooser in this program");
    return std::nullopt;
}

void QVEWindowServices::addMissingPlugin(const QString &className)
{
    qCWarning(lcEditorStores, "QVEController: plug-in %s is missing; its actions are kept as they are until it is back",
        qPrintable(className));
}

void QVEWindowServices::displayLibrary(int tab)
{
    qCInfo(lcEditorModels, "QVEWindowServices: no library window in this program (tab %d)", tab);
}

QVariantMap QVEWindowServices::windowStates()
{
    return {};
}

void QVEWindowServices::restoreWindowStates(const QVariantMap &)
{
}

std::optional<QString> QVEWindowServices::saveExchangeFilePath(const QString &title, const QString &)
{
    qCInfo(lcEditorModels, "QVEWindowServices: no save panel for '%s' in this program", qPrintable(title));
    return std::nullopt;
}

QStringList QVEWindowServices::openExchangeFilePaths(const QString &title, const QString &)
{
    qCInfo(lcEditorModels, "QVEWindowServices: no open panel for '%s' in this program", qPrintable(title));
    return {};
}

void QVEWork::finish()
{
    // A second call does nothing, so finished() is emitted once at most for each work.
    if (m_finished)
        return;
    m_finished = true;
    Q_EMIT finished();
}

bool QVEWindowServices::waitForWork(const QString &, const QString &, QVEWork &work)
{
    // Work that is already done will not emit finished() again, so entering the loop would wait
    // for ever.
    if (work.isFinished())
        return true;
    // The local loop keeps delivering events, among them the queued call through which a worker
    // reports. Nothing here cancels the work, hence the fixed true.
    QEventLoop loop;
    QObject::connect(&work, &QVEWork::finished, &loop, &QEventLoop::quit);
    loop.exec();
    return true;
}

QString QVEWindowServices::applicationPathForName(const QString &name)
{
    if (name.isEmpty())
        return {};
    // An absolute path is taken as it is or refused, with no search in PATH: it must name an
    // executable file, so a folder gives an empty string.
    if (QFileInfo(name).isAbsolute()) {
        const QFileInfo info(name);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    // A name with a folder part is no application name.
    if (name.contains(u'/'))
        return {};
    return QStandardPaths::findExecutable(name);
}

QImage QVEWindowServices::iconImageForPath(const QString &path, int size)
{
    return qova::FileIcons::iconImageForPath(path, size);
}
