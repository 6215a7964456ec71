// The engine half of the document family: opens a document with its default application or a
// chosen one, pops up the recently used documents, or opens the documents selected in the front
// file manager window, as that window tells through the desktop's accessibility bus.
#include "DocumentShortcutData.h"

#include <AtSpiFileManager.h>
#include <DesktopDocuments.h>
#include <PluginExport.h>
#include <QVAction.h>
#include <QVActionRunner.h>
#include <QVFamilyAction.h>
#include <QVMenuOrder.h>
#include <x11/X11WindowTitles.h>

#include <QFileInfo>
#include <QLoggingCategory>
#include <mutex>

Q_LOGGING_CATEGORY(lcDocument, "qova.plugins.document")

namespace {

class DocumentShortcut : public QVFamilyAction<DocumentShortcutData>
{
public:
    DocumentShortcut()
        : QVFamilyAction("DocumentShortcut", lcDocument())
    {
    }

    QImage imageValueWithSize(int size) const override
    {
        switch (m_data.action) {
        case DocumentShortcutData::kModelRecent:
        case DocumentShortcutData::kModelSelection:
            return actionClass()->imageForModelIDWithSize(m_data.action, size);
        case DocumentShortcutData::kModelOpen: {
            const QString path = bestPath();
            if (QFileInfo::exists(path))
                return host()->iconImageForPathWithSize(path, size);
            return unknownIconWithSize(size);
        }
        default:
            return QImage();
        }
    }

    /// The path the document is to be opened at: the stored path while a file is there (the
    /// reference is renewed from it when it points elsewhere), else where the reference leads
    /// (the document was moved or renamed), else the stored path.
    QString bestPath() const
    {
        const auto services = host();
        std::lock_guard lock(m_referenceMutex);
        const QString path = m_data.docPath;
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            const QString referenced = services->pathForFSRef(m_reference);
            if (referenced.isEmpty() || referenced != path)
                m_reference = services->FSRefForPath(path);
            return path;
        }
        const QString moved = services->pathForFSRef(m_reference);
        if (!moved.isEmpty())
            return moved;
        m_reference = services->FSRefForPath(path);
        return path;
    }

    // An engine menu shows the recent documents as the submenu of this action's item, made anew
    // as that menu opens; choosing there opens the document as the action's own menu does.
    std::optional<MenuItemSubmenu> validateMenuItem() override
    {
        if (m_data.action != DocumentShortcutData::kModelRecent)
            return std::nullopt;
        QStringList paths;
        MenuItemSubmenu submenu;
        submenu.items = recentDocumentsMenuItems(m_data.order, &paths);
        submenu.choose = [weak = weak_from_this(), paths](int tag) {
            const auto self = std::static_pointer_cast<DocumentShortcut>(weak.lock());
            if (self && tag >= 0 && tag < paths.size() && !paths.at(tag).isEmpty())
                (void)self->openDocument(paths.at(tag), QString());
        };
        return submenu;
    }

protected:
    void mendData(QStringList *) override { m_reference = m_data.docFSRef; }

    std::optional<QString> runActionFromObject(QVActionRunner &runner) override
    {
        switch (m_data.action) {
        case DocumentShortcutData::kModelOpen:
            return openDocument(bestPath(), m_data.appName);
        case DocumentShortcutData::kModelRecent:
            return displayRecentDocumentsMenu(m_data.order);
        case DocumentShortcutData::kModelSelection:
            return openSelectedDocuments(m_data.appName, runner);
        default:
            return std::nullopt;
        }
    }

private:
    std::optional<QString> openDocument(const QString &path, const QString &application) const
    {
        if (path.isEmpty() || !QFileInfo::exists(path))
            return text("DocumentNonValide", "The document %1 cannot be found.").arg(path);
        QString error;
        if (application.isEmpty()) {
            if (qova::DesktopDocuments::openWithDefaultApplication(path, &error))
                return std::nullopt;
            qCWarning(lcDocument, "DocumentShortcut openDocument: %s: %s", qPrintable(path), qPrintable(error));
            return text("DocumentNonOuvert", "The document %1 could not be opened: %2.").arg(path, error);
        }
        const auto app = qova::DesktopDocuments::applicationNamed(application);
        if (!app)
            return text("ApplicationNonValide", "No application named %1 is installed.").arg(application);
        if (qova::DesktopDocuments::openWithApplication(path, *app, &error))
            return std::nullopt;
        qCWarning(lcDocument, "DocumentShortcut openDocument: %s with %s: %s", qPrintable(path), qPrintable(app->id),
            qPrintable(error));
        return text("DocumentNonOuvert", "The document %1 could not be opened: %2.").arg(path, error);
    }

    /// The paths of the items selected in the front file manager window, in its order; the
    /// window's folder alone when nothing is selected; nullopt when the front window tells
    /// neither.
    static std::optional<QStringList> selectedFilePaths()
    {
        static qova::X11WindowTitles windows;
        QString error;
        const auto front = windows.activeWindow(&error);
        if (!front) {
            qCInfo(lcDocument, "DocumentShortcut selectedFiles: %s", qPrintable(error));
            return std::nullopt;
        }
        // One reader at a time: two document actions run at the same moment ask in turn.
        static std::mutex readerMutex;
        std::lock_guard lock(readerMutex);
        const auto view = qova::AtSpiFileManager::viewOfWindow(front->pid, front->title, &error);
        if (!view) {
            qCInfo(lcDocument, "DocumentShortcut selectedFiles: %s", qPrintable(error));
            return std::nullopt;
        }
        if (view->selectedPaths.isEmpty())
            return QStringList {view->folder};
        return view->selectedPaths;
    }

    // Opens the documents of the front file manager window's selection one by one; folders,
    // applications and missing items are passed over. A failure goes to the runner, which shows
    // it and says whether to go on.
    std::optional<QString> openSelectedDocuments(const QString &application, QVActionRunner &runner) const
    {
        const auto paths = selectedFilePaths();
        if (!paths)
            return text("ImpossibleTrouverDocuments",
                "The front window is not a file manager window that tells which items are selected in it.");
        const auto services = host();
        int opened = 0;
        for (const QString &path : *paths) {
            if (!runner.canGoRunning())
                break;
            if (services->typeForTargetPath(path) != kTypeDocument) {
                qCDebug(lcDocument, "DocumentShortcut openSelectedDocuments: %s is not a document", qPrintable(path));
                continue;
            }
            const auto error = openDocument(path, application);
            if (!error) {
                ++opened;
                continue;
            }
            if (!runner.canGoRunningAfterError(*error))
                return std::nullopt;
            ++opened;
        }
        if (opened == 0 && runner.canGoRunning())
            return text("PasDocumentSelectionne", "None of the selected items is a document.");
        return std::nullopt;
    }

    // The recently used documents, in the list's order or by name, each tagged with its place in
    // paths. No list: no items.
    QList<QVHostServices::FloatingMenuItem> recentDocumentsMenuItems(int order, QStringList *paths) const
    {
        QString error;
        const auto recent = qova::DesktopDocuments::recentDocuments({}, &error);
        paths->clear();
        if (!recent) {
            qCInfo(lcDocument, "DocumentShortcut recentDocumentsMenu: %s", qPrintable(error));
            return {};
        }
        const auto services = host();
        QList<QVHostServices::FloatingMenuItem> items;
        QList<QString> sortedTitles;
        for (qsizetype i = 0; i < recent->size(); ++i) {
            const qova::DesktopDocuments::RecentDocument &document = recent->at(i);
            paths->append(document.path);
            QVHostServices::FloatingMenuItem item;
            item.title = document.displayName;
            item.tag = int(i);
            // An entry that names no file of this computer is listed but cannot be chosen.
            item.enabled = !document.path.isEmpty();
            if (item.enabled)
                item.image = services->iconImageForPathWithSize(document.path, 16);
            else
                qCInfo(lcDocument) << "bookmarkData Not valued" << document.uri;
            if (order == 0) {
                items.append(item);
            } else {
                const qsizetype at = QVSortedMenuPosition(sortedTitles, item.title);
                sortedTitles.insert(at, item.title);
                items.insert(at, item);
            }
        }
        return items;
    }

    // The menu of recently used documents, possibly empty; the chosen one opens with its default
    // application, and that outcome is not reported.
    std::optional<QString> displayRecentDocumentsMenu(int order) const
    {
        QStringList paths;
        const std::optional<int> chosen = host()->displayFloatingMenuItems(recentDocumentsMenuItems(order, &paths));
        if (chosen && *chosen >= 0 && *chosen < paths.size() && !paths.at(*chosen).isEmpty())
            (void)openDocument(paths.at(*chosen), QString());
        return std::nullopt;
    }

    static constexpr int kTypeDocument = 2;

    mutable std::mutex m_referenceMutex;
    // The document's reference as it stands now (renewed by bestPath(), never written back).
    mutable QByteArray m_reference;
};

} // namespace

std::shared_ptr<QVAction> DocumentShortcutClass::createInstance() const
{
    return std::make_shared<DocumentShortcut>();
}

QOVA_REGISTER_PLUGIN(DocumentShortcut, registry, bundle)
{
    return registry.registerClass(std::make_shared<DocumentShortcutClass>());
}
