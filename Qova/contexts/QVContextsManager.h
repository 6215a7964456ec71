#pragma once

#include "QVContext.h"
#include "QVIDIndex.h"

#include <QHash>
#include <QList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class QVLaunchable;
class QVLaunchersManager;

namespace qova {
class NotificationCenter;
class ObserverToken;
} // namespace qova

/// The engine's contexts, in the order of "contextsarray", and the switch that turns them on and
/// off as applications launch ("AfterLaunchAppNotifcation"), quit
/// ("AfterTerminateAppNotifcation"), come to the front ("FrontAppChangedNotification") and
/// after every reading of the object files ("EndInitNotification"). The universal context is
/// switched on by the engine after each reading (activateUniversalContext).
///
/// Only the first context in store order that matches an event is switched by it. Application
/// names are executable file names; a name ending in ".app" loses that extension first.
///
/// Rules are held in one tally for all contexts: every hot key stays off while any active
/// context holds them all off, and a key combination while any active context holds it off.
///
/// Main thread only. The notification senders post on the main thread; a notification that
/// arrives on another thread is logged and handed to the main thread, never handled where it
/// arrived, so that activation counts and hot-key grabs change on one thread only.
class QVContextsManager
{
public:
    /// What the manager needs from the rest of the engine; every member may be left empty.
    struct Services
    {
        /// Where the notifications come from; the default centre when null.
        qova::NotificationCenter *center = nullptr;
        /// The hot keys the rules switch; QVLaunchersManager::shared() (at each use) when null.
        QVLaunchersManager *launchers = nullptr;
        /// Whether an application (executable file name) runs; the process table when empty.
        std::function<bool(const QString &name)> isAppRunning;
    };

    QVContextsManager();
    explicit QVContextsManager(Services services);
    ~QVContextsManager();
    QVContextsManager(const QVContextsManager &) = delete;
    QVContextsManager &operator=(const QVContextsManager &) = delete;

    /// The engine's manager: made on first use, observing the default centre.
    static QVContextsManager &sharedManager();
    /// Replaces the engine's manager (null: a new default one at next use).
    static void installShared(std::shared_ptr<QVContextsManager> manager);
    /// Installs the contexts store, the shortcuts' contexts and the contexts' hooks, all of
    /// which use sharedManager() at each call. Called once at engine start; later calls do
    /// nothing.
    static void installInEngine();

    // ---- Store ----
    /// Switches the current contexts off, then reads the array.
    void setContexts(const QVariantList &array);
    void addContextObject(const QVariantMap &dictionary);
    /// Reads and inserts at index; a bad index or a dictionary that is no context is logged and
    /// adds nothing.
    void insertContextObject(const QVariantMap &dictionary, int index);
    std::shared_ptr<QVContext> contextWithID(quint32 id) const;
    QVContext *universalContext() const;
    QVContext *contextWithActivatedApp(const QString &name) const;
    QVContext *contextWithDeactivatedApp(const QString &name) const;
    QVContext *contextWithRunningApp(const QString &name) const;
    QVContext *contextWithNotRunningApp(const QString &name) const;
    const QList<std::shared_ptr<QVContext>> &contextsArray() const { return m_contexts; }
    /// Switches every active context off (its objects and rules let go), then empties the store.
    void resetContexts();

    // ---- Linked objects ----
    /// Links the object to each existing context of contextIDs (in order; an ID named twice
    /// links twice) and activates it once for each of them that is active.
    void linkObject(QVLaunchable &object, const QList<quint32> &contextIDs);
    /// Unlinks it (one link per ID); the object settles its own activation.
    void unlinkObject(QVLaunchable &object, const QList<quint32> &contextIDs);

    // ---- Events (the handlers of the notifications) ----
    void launchAppNotification(const QString &appPathName);
    void terminateAppNotification(const QString &appPathName);
    void frontAppChangedNotification(const QString &lastFrontApp, const QString &newFrontApp);
    void endInitNotification();
    void activateUniversalContext();

    // ---- For the contexts ----
    /// Applies (or lifts) one rule dictionary of context; inactive and unknown rules do nothing.
    void applyRule(const QVariantMap &rule, bool applied, const QVContext &context);
    bool isAppRunning(const QString &name) const;
    /// The name the finders compare: the last path component, without a final ".app".
    static QString appNameFromPath(const QString &pathOrName);

    /// How many active rules hold every hot key off, and a key combination off.
    int allHotkeysOffHolds() const { return m_allOffHolds; }
    int hotkeyOffHolds(int keycode) const { return m_keyOffHolds.value(keycode); }

private:
    void observe();
    /// Runs the handler now on the main thread; from another thread, logs and queues it there.
    void onMainThread(const char *what, std::function<void()> handler);
    QVLaunchersManager &launchers() const;
    QVContext *firstContext(const std::function<bool(const QVContext &)> &matches) const;

    Services m_services;
    QList<std::shared_ptr<QVContext>> m_contexts;
    QVIDIndex<QVContext> m_index;
    std::vector<qova::ObserverToken> m_observers;
    // Queued handlers go to this main-thread object: they are dropped with the manager.
    std::unique_ptr<QObject> m_mainThread;
    int m_allOffHolds = 0;
    QHash<int, int> m_keyOffHolds;
};
