#pragma once

#include "QVObjectFiles.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QObject;

/// The engine's preferences folder and objects folder, the first-run copy of the default
/// files, and the loading of the six object files into the engine's stores.
class QVEngineFolders
{
public:
    static constexpr const char *kNewUserWindowKey = "QVNewUserWindow";
    static constexpr const char *kEndInitNotification = "EndInitNotification";

    static QVEngineFolders &shared();

    /// 0: the preferences folder, 1: the objects folder, anything else: empty. The first call
    /// resolves both folders (creating them and copying the defaults on a first run). Any
    /// thread.
    QString prefsPathForDataType(int type);
    /// True only when all six object files exist in the folder.
    bool objectsExistAtPath(const QString &folder);
    /// Copies the six default object files that are missing in to from from.
    void copyObjectsFromResourcesPath(const QString &from, const QString &to);

    /// (Re)loads the six object files into QVEngineStores::current(): clears the last-run
    /// slots, empties the stores and fills them under the report lock, posts
    /// "EndInitNotification", releases the lock, and only then shows the alerts collected
    /// meanwhile (unreadable object files, showAlertAfterLoading()), alerts of one title
    /// merged into one, as notices that nothing waits on. Logs one line per file with its
    /// number of objects; the objects themselves only with the TraceAppEng switch. An element
    /// of an array that is not a dictionary is left out with a log line. Main thread.
    void readPrefs();

    /// readPrefs() in two steps: the six files are read and parsed on a worker thread while the
    /// engine goes on with the objects it has (hot keys, menus and bus calls are served), then,
    /// back on the main thread, beforeSwap runs and the new objects replace the old at once, as
    /// readPrefs() does, and whenLoaded runs. A reload asked while the files are being read
    /// reads them again once that read is done (they may have changed after it began): the
    /// objects of the newest files are swapped in once, then every caller's whenLoaded runs in
    /// the order asked. Main thread.
    void readPrefsInBackground(std::function<void()> beforeSwap, std::function<void()> whenLoaded);
    /// True from readPrefsInBackground() until its objects are in.
    bool isReadingInBackground() const;
    /// The engine is quitting: a read under way ends without its objects being swapped in, and
    /// no later one starts. Main thread.
    void dropBackgroundReads();

    /// The six object files as read, in the loading order (actions, contexts, launchers,
    /// shortcuts, menus, palettes). Any thread.
    using ReadFiles = std::vector<QVObjectFiles::ReadResult>;
    static ReadFiles readObjectFiles(const QString &objectsPath);

    /// True while readPrefs() holds the report lock.
    bool isLoading() const;
    /// Shows a notice now, or, while readPrefs() is loading, right after it has released the
    /// report lock (a store that meets a missing plug-in uses this). Never waits for the
    /// user. Main thread.
    void showAlertAfterLoading(const QString &title, const QString &message, const QString &button);

    /// Called by readPrefs() before it takes the report lock, to clear the runner's last-run
    /// shortcuts and its "do not record" flag.
    void setClearLastRunHook(std::function<void()> hook);

    /// Builds the objects of the files read beside the ones in use (the stores take them when
    /// handed these arrays). Runs on the reading thread and touches nothing the main thread uses.
    using BuildAside = std::function<void(const ReadFiles &)>;
    /// Called on the main thread as readPrefsInBackground() starts a reading; what it gives
    /// runs on the reading thread once the files are read.
    void setBuildAsideHook(std::function<BuildAside()> hook);

    /// The folder of the default files; Bundle::mainBundle()->resourcePath() unless set.
    void setResourcesPath(const QString &path);
    QString resourcesPath() const;
    /// "GEAllUsers" as read when the folders were resolved (resolves them).
    bool allUsers();

    /// Forgets the resolved folders, the resources path, the hook and pending alerts.
    void resetForTests();

    ~QVEngineFolders();

private:
    QVEngineFolders() = default;
    /// inBackground: the old objects and the arrays read are freed on another thread afterwards.
    void installObjects(const QString &objectsPath, ReadFiles files, bool inBackground);
    void releaseOffMainThread(std::vector<std::shared_ptr<void>> objects, ReadFiles files);
    void joinReleaser();
    void startReading();
    void finishReading(ReadFiles files);
    struct Alert
    {
        QString title;
        QString message;
        QString button;
    };
    void resolveLocked(std::vector<Alert> &alerts);
    static void showAlerts(const std::vector<Alert> &alerts);

    mutable std::mutex m_mutex;
    bool m_resolved = false;
    bool m_allUsers = false;
    QString m_prefsPath;
    QString m_objectsPath;
    QString m_resourcesPath;
    std::function<void()> m_clearLastRun;
    std::function<BuildAside()> m_buildAside;
    bool m_loading = false;
    std::vector<Alert> m_deferredAlerts;

    // The background read: touched on the main thread only.
    std::thread m_reader;
    // Frees what a reload's swap let go.
    std::thread m_releaser;
    // Receives the worker's result on the main thread; outlives the worker.
    std::unique_ptr<QObject> m_mailbox;
    bool m_readAgain = false;
    bool m_dropReads = false;
    QString m_readingPath;
    std::vector<std::function<void()>> m_beforeSwap;
    std::vector<std::function<void()>> m_whenLoaded;
};
