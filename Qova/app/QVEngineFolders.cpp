#include "QVEngineFolders.h"

#include "QVAppl.h"
#include "QVEngineStores.h"
#include "QVHostServices.h"
#include "QVObjectFiles.h"
#include "QVReport.h"

#include "Bundle.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <optional>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

Q_LOGGING_CATEGORY(lcFiles, "qova.engine.files")

using Kind = QVObjectFiles::Kind;

QString engineString(const QString &key, const QString &englishText)
{
    return qova::Bundle::mainBundle()->localizedString(key, englishText);
}

const char *traceName(Kind kind)
{
    switch (kind) {
    case Kind::Actions:
        return "actions";
    case Kind::Contexts:
        return "contexts";
    case Kind::Launchers:
        return "launchers";
    case Kind::Shortcuts:
        return "shortcuts";
    case Kind::Menus:
        return "menus";
    case Kind::Palettes:
        return "palettes";
    }
    return "";
}

void handToStore(QVEngineStores &stores, Kind kind, const QVariantList &array)
{
    switch (kind) {
    case Kind::Actions:
        stores.setActions(array);
        break;
    case Kind::Contexts:
        stores.setContexts(array);
        break;
    case Kind::Launchers:
        stores.setLaunchers(array);
        break;
    case Kind::Shortcuts:
        stores.setShortcuts(array);
        break;
    case Kind::Menus:
        stores.setMenus(array);
        break;
    case Kind::Palettes:
        stores.setPalettes(array);
        break;
    }
}

} // namespace

QVEngineFolders &QVEngineFolders::shared()
{
    static QVEngineFolders folders;
    return folders;
}

QString QVEngineFolders::prefsPathForDataType(int type)
{
    if (type != 0 && type != 1)
        return {};
    std::vector<Alert> alerts;
    QString path;
    {
        std::lock_guard lock(m_mutex);
        if (!m_resolved)
            resolveLocked(alerts);
        path = type == 0 ? m_prefsPath : m_objectsPath;
    }
    // Shown outside the lock: whatever the alert's event loop runs may ask for the folders.
    showAlerts(alerts);
    return path;
}

bool QVEngineFolders::allUsers()
{
    prefsPathForDataType(0);
    std::lock_guard lock(m_mutex);
    return m_allUsers;
}

void QVEngineFolders::resolveLocked(std::vector<Alert> &alerts)
{
    QVObjectFiles::FolderOptions options;
    options.resourcesPath = m_resourcesPath.isEmpty() ? qova::Bundle::mainBundle()->resourcePath() : m_resourcesPath;
    options.logPrefix = QStringLiteral("QVAppl");
    options.onFirstRunCopy = [] {
        // The welcome window shows at this start.
        auto &defaults = qova::UserDefaults::shared();
        defaults.setBool(true, QString::fromLatin1(kNewUserWindowKey));
        defaults.synchronize();
    };
    options.localize = engineString;
    options.showAlert = [&alerts](const QString &title, const QString &message, const QString &button) {
        alerts.push_back({title, message, button});
    };
    const QVObjectFiles::ResolvedFolders folders = QVObjectFiles::resolveFolders(options);
    m_prefsPath = folders.prefsPath;
    m_objectsPath = folders.objectsPath;
    m_allUsers = folders.allUsers;
    m_resolved = true;
}

void QVEngineFolders::showAlerts(const std::vector<Alert> &alerts)
{
    // Several alerts of one kind (plug-ins missing for several classes) make one alert, and
    // none of them holds the engine back while it waits for the user.
    std::vector<Alert> merged;
    for (const Alert &alert : alerts) {
        auto same = std::find_if(merged.begin(), merged.end(),
            [&alert](const Alert &m) { return m.title == alert.title && m.button == alert.button; });
        if (same == merged.end())
            merged.push_back(alert);
        else if (!same->message.split(QLatin1Char('\n')).contains(alert.message))
            same->message += QLatin1Char('\n') + alert.message;
    }
    for (const Alert &alert : merged)
        QVHostServices::current()->showNoticePanel(alert.title, alert.message, alert.button);
}

bool QVEngineFolders::objectsExistAtPath(const QString &folder)
{
    return QVObjectFiles::objectsExistAtPath(folder, QStringLiteral("QVAppl"));
}

void QVEngineFolders::copyObjectsFromResourcesPath(const QString &from, const QString &to)
{
    QVObjectFiles::copyObjectsFromResourcesPath(from, to);
}

QVEngineFolders::ReadFiles QVEngineFolders::readObjectFiles(const QString &objectsPath)
{
    ReadFiles files;
    files.reserve(QVObjectFiles::kinds().size());
    // The engine never writes the object files: an element it cannot use is left out of this
    // run and stays in the file for the editor.
    for (Kind kind : QVObjectFiles::kinds())
        files.push_back(QVObjectFiles::readObjectFile(objectsPath, kind, QVObjectFiles::StrayElements::Skip));
    return files;
}

void QVEngineFolders::readPrefs()
{
    // Resolving may show the all-users alert: do it before the report lock is taken.
    const QString objectsPath = prefsPathForDataType(1);
    installObjects(objectsPath, readObjectFiles(objectsPath), false);
}

void QVEngineFolders::readPrefsInBackground(std::function<void()> beforeSwap, std::function<void()> whenLoaded)
{
    if (m_dropReads)
        return;
    m_beforeSwap.push_back(std::move(beforeSwap));
    m_whenLoaded.push_back(std::move(whenLoaded));
    if (m_reader.joinable()) {
        m_readAgain = true;
        return;
    }
    startReading();
}

bool QVEngineFolders::isReadingInBackground() const
{
    return m_reader.joinable();
}

void QVEngineFolders::startReading()
{
    if (!m_mailbox)
        m_mailbox = std::make_unique<QObject>();
    m_readingPath = prefsPathForDataType(1);
    qCInfo(lcFiles, "QVAppl readPrefs: reading the object files of %s in the background", qPrintable(m_readingPath));
    std::function<BuildAside()> buildAsideHook;
    {
        std::lock_guard lock(m_mutex);
        buildAsideHook = m_buildAside;
    }
    BuildAside buildAside = buildAsideHook ? buildAsideHook() : nullptr;
    m_reader = std::thread([mailbox = m_mailbox.get(), path = m_readingPath, buildAside = std::move(buildAside), this] {
        ReadFiles files = readObjectFiles(path);
        if (buildAside)
            buildAside(files);
        QMetaObject::invokeMethod(
            mailbox, [this, files = std::move(files)]() mutable { finishReading(std::move(files)); },
            Qt::QueuedConnection);
    });
}

void QVEngineFolders::dropBackgroundReads()
{
    joinReleaser();
    m_dropReads = true;
    m_readAgain = false;
    m_beforeSwap.clear();
    m_whenLoaded.clear();
}

void QVEngineFolders::finishReading(ReadFiles files)
{
    m_reader.join();
    if (m_dropReads)
        return;
    if (m_readAgain) {
        m_readAgain = false;
        startReading();
        return;
    }
    const auto beforeSwap = std::exchange(m_beforeSwap, {});
    const auto whenLoaded = std::exchange(m_whenLoaded, {});
    for (const auto &before : beforeSwap) {
        if (before)
            before();
    }
    installObjects(m_readingPath, std::move(files), true);
    for (const auto &loaded : whenLoaded) {
        if (loaded)
            loaded();
    }
}

QVEngineFolders::~QVEngineFolders()
{
    // The engine is quitting in the middle of a reload: let the read end, its result is dropped
    // with the mailbox.
    if (m_reader.joinable())
        m_reader.join();
    joinReleaser();
}

void QVEngineFolders::joinReleaser()
{
    if (m_releaser.joinable())
        m_releaser.join();
}

void QVEngineFolders::releaseOffMainThread(std::vector<std::shared_ptr<void>> objects, ReadFiles files)
{
    // The previous reload's objects were freed long ago: a reload takes far longer.
    joinReleaser();
    m_releaser = std::thread([objects = std::move(objects), files = std::move(files)]() mutable {
        objects.clear();
        files.clear();
#ifdef __GLIBC__
        ::malloc_trim(0);
#endif
    });
}

void QVEngineFolders::installObjects(const QString &objectsPath, ReadFiles files, bool inBackground)
{
    const bool trace = QVAppl::TraceAppEng();
    if (trace)
        qCInfo(lcFiles, "QVAppl readPrefs");
    std::function<void()> clearLastRun;
    {
        std::lock_guard lock(m_mutex);
        clearLastRun = m_clearLastRun;
    }
    if (clearLastRun)
        clearLastRun();

    QStringList unreadable;
    std::vector<Alert> alerts;
    std::vector<std::shared_ptr<void>> letGo;
    {
        // The old objects of a reload are freed after the swap, away from the main thread.
        std::optional<QVEngineStores::ReleaseLater> releaseLater;
        if (inBackground)
            releaseLater.emplace();
        QVReport::ReloadLock reportLock(QVReport::shared());
        {
            std::lock_guard lock(m_mutex);
            m_loading = true;
        }
        QVEngineStores &stores = QVEngineStores::current();
        stores.resetAll();

        if (trace)
            qCInfo(lcFiles, "beginPath %s", qPrintable(objectsPath));
        for (size_t i = 0; i < files.size(); ++i) {
            const Kind kind = QVObjectFiles::kinds()[i];
            QVObjectFiles::ReadResult &file = files[i];
            switch (file.status) {
            case QVObjectFiles::ReadResult::Status::Ok:
                for (const QString &skipped : file.skippedElements)
                    qCWarning(lcFiles, "QVAppl readPrefs %s: %s; left out", qPrintable(file.path), qPrintable(skipped));
                // The objects hold the user's commands and texts: they reach the log only when
                // the user turns the trace on.
                qCInfo(lcFiles, "QVAppl readPrefs %s: %lld %s", qPrintable(QVObjectFiles::fileName(kind)),
                    static_cast<long long>(file.array.size()), traceName(kind));
                if (trace)
                    qCInfo(lcFiles).noquote()
                        << QStringLiteral("%1Dict").arg(QLatin1String(traceName(kind))) << file.array;
                handToStore(stores, kind, file.array);
                // The objects are built: the dictionaries they were read from go now, not at the end
                // (a reload frees them with the old objects).
                if (!inBackground)
                    file.array = {};
                break;
            case QVObjectFiles::ReadResult::Status::Missing:
                qCInfo(lcFiles, "QVAppl readPrefs %s: missing, no %s", qPrintable(QVObjectFiles::fileName(kind)),
                    traceName(kind));
                break;
            case QVObjectFiles::ReadResult::Status::Unreadable:
                // The file is left exactly as it is: the user's objects may still be saved from it.
                qCWarning(lcFiles, "QVAppl readPrefs cannot read %s, its %s are not loaded: %s", qPrintable(file.path),
                    traceName(kind), qPrintable(file.error));
                unreadable << QStringLiteral("\"%1\" (%2)").arg(QVObjectFiles::fileName(kind), file.error);
                break;
            }
        }
        qova::NotificationCenter::defaultCenter().post(QString::fromLatin1(kEndInitNotification));
        {
            std::lock_guard lock(m_mutex);
            m_loading = false;
            alerts.swap(m_deferredAlerts);
        }
        if (releaseLater)
            letGo = releaseLater->take();
    }
    if (trace)
        qCInfo(lcFiles, "exiting readPrefs");
    if (inBackground) {
        releaseOffMainThread(std::move(letGo), std::move(files));
    } else {
#ifdef __GLIBC__
        // Reading made and freed a great deal: give the freed pages back to the system, or the
        // engine would keep the reading's peak for as long as it runs.
        ::malloc_trim(0);
#endif
    }

    // Modal alerts run an event loop, which may ask for a report line: never under the lock.
    if (!unreadable.isEmpty()) {
        const QString title
            = engineString(QStringLiteral("ObjectFilesUnreadable"), QStringLiteral("Some objects cannot be loaded"));
        const QString message = engineString(QStringLiteral("ObjectFilesUnreadableMessage"),
            QStringLiteral("These object files cannot be read: %1. They were left as they are; the objects they hold "
                           "are not loaded."))
                                    .arg(unreadable.join(QStringLiteral(", ")));
        alerts.insert(alerts.begin(), {title, message, engineString(QStringLiteral("OK"), QStringLiteral("OK"))});
    }
    showAlerts(alerts);
}

bool QVEngineFolders::isLoading() const
{
    std::lock_guard lock(m_mutex);
    return m_loading;
}

void QVEngineFolders::showAlertAfterLoading(const QString &title, const QString &message, const QString &button)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_loading) {
            m_deferredAlerts.push_back({title, message, button});
            return;
        }
    }
    showAlerts({{title, message, button}});
}

void QVEngineFolders::setClearLastRunHook(std::function<void()> hook)
{
    std::lock_guard lock(m_mutex);
    m_clearLastRun = std::move(hook);
}

void QVEngineFolders::setBuildAsideHook(std::function<BuildAside()> hook)
{
    std::lock_guard lock(m_mutex);
    m_buildAside = std::move(hook);
}

void QVEngineFolders::setResourcesPath(const QString &path)
{
    std::lock_guard lock(m_mutex);
    m_resourcesPath = path;
}

QString QVEngineFolders::resourcesPath() const
{
    std::lock_guard lock(m_mutex);
    return m_resourcesPath.isEmpty() ? qova::Bundle::mainBundle()->resourcePath() : m_resourcesPath;
}

void QVEngineFolders::resetForTests()
{
    if (m_reader.joinable())
        m_reader.join();
    joinReleaser();
    m_mailbox.reset();
    m_readAgain = false;
    m_dropReads = false;
    m_beforeSwap.clear();
    m_whenLoaded.clear();
    std::lock_guard lock(m_mutex);
    m_resolved = false;
    m_allUsers = false;
    m_prefsPath.clear();
    m_objectsPath.clear();
    m_resourcesPath.clear();
    m_clearLastRun = nullptr;
    m_buildAside = nullptr;
    m_loading = false;
    m_deferredAlerts.clear();
}
