/*
 * Turns files handed to the editor into imports or new actions. addFileDrop gathers paths in
 * m_paths, and flush, run by a timer or by an empty path, takes them all at once and goes one of
 * two ways by the suffix of the first. Exchange files that come behind another kind of file are
 * therefore passed to the model chooser with the rest. addObject is a separate way in, which uses
 * neither the batch nor the timer.
 */
#include "QVEFileDrops.h"

#include "QVAction.h"
#include "QVEActionsManager.h"
#include "QVEHooks.h"
#include "QVEImporter.h"
#include "QVEModelsManager.h"
#include "QVEShortcutsManager.h"
#include "QVEditorLog.h"

#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

QVEFileDrops &QVEFileDrops::shared()
{
    static QVEFileDrops *drops = new QVEFileDrops();
    return *drops;
}

void QVEFileDrops::addFileDrop(const QString &path)
{
    if (path.isEmpty())
        return flush();
    m_paths << path;
    // Only the first path starts the timer, so later ones don't prolong the wait: files at 0, 200
    // and 450 ms are handled together at about 500 ms.
    if (m_paths.size() == 1)
        QTimer::singleShot(kBatchMs, this, &QVEFileDrops::flush);
}

void QVEFileDrops::flush()
{
    // Emptied before anything is handled, so a path added while an import or the chooser is
    // running starts a batch of its own.
    const QStringList paths = std::exchange(m_paths, {});
    if (paths.isEmpty())
        return;
    if (QFileInfo(paths.first()).suffix() == QLatin1String("qvex")) {
        for (const QString &path : paths) {
            if (QFileInfo(path).suffix() == QLatin1String("qvex"))
                QVEImporter::sharedImporter().importFromFile(path);
            else
                qCInfo(lcEditorImport, "QVEController addFileDrop: %s left out of a batch of exchange files",
                    qPrintable(path));
        }
        return;
    }
    // The named pasteboard of drops: the files as a list of their addresses.
    QMimeData pasteboard;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    pasteboard.setUrls(urls);
    const std::optional<QVariantMap> model = modelForPasteboard(&pasteboard);
    if (!model)
        return;
    QVEActionsManager::sharedManager().newActionsForClassForActionWithPasteboard(
        model->value(QStringLiteral("modelclass")).toString(), model->value(QStringLiteral("modelID")).toInt(),
        &pasteboard);
}

std::optional<QVariantMap> QVEFileDrops::modelForPasteboard(const QMimeData *pasteboard)
{
    if (!QVEModelsManager::sharedManager().canAddModelWithPasteboard(pasteboard))
        return std::nullopt;
    return QVEWindowServices::current()->chooseModelForPasteboard(pasteboard);
}

void QVEFileDrops::addObject(const QVariantMap &modelEntry)
{
    const QVariantList actions = QVEActionsManager::sharedManager().newActionsWithModels({modelEntry});
    if (actions.isEmpty())
        return;
    auto &shortcuts = QVEShortcutsManager::sharedManager();
    if (const auto context = QVEWindowServices::current()->selectedContextDict())
        shortcuts.newShortcutWithActionsContexts(actions, {*context});
    else
        shortcuts.newShortcutWithActions(actions);
}
