#pragma once

#include "QVIDIndex.h"

#include <QList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <mutex>

class QVAction;

/// The engine's actions, built from "actionsarray" of "Actions.plist" in file order. An action
/// marked "actionnotused" is not built. An action whose plug-in is not loaded is kept as a
/// placeholder (it keeps its ID and name; run, it fails saying its plug-in is missing) and the
/// user is told once per class name.
///
/// Filled and emptied on the main thread; lookups from any thread. The store shares its
/// actions with the threads that run them: emptying it never frees an action being run.
class QVActionsManager
{
public:
    static QVActionsManager &sharedManager();
    using BuiltAside = QVBuiltAside<QVAction>;

    /// Empties the store, then adds each dictionary in order; or, given the array that
    /// keepBuiltAside() was built from, takes those actions.
    void setActions(const QVariantList &array);
    /// Builds the actions of an array as setActions() would, touching nothing of the store's
    /// (the actions in use go on serving meanwhile). Any thread.
    static std::shared_ptr<BuiltAside> buildActionsAside(const QVariantList &array, std::shared_ptr<const int> batch);
    /// Keeps actions built aside until setActions() is handed their array (a newer set replaces
    /// them; setActions() lets them go whatever it is handed). Any thread.
    void keepBuiltAside(std::shared_ptr<BuiltAside> actions);
    /// Whether the actions in the store are those of that batch.
    bool holdsBatch(const std::shared_ptr<const int> &batch) const;
    void addActionObject(const QVariantMap &dictionary);
    /// Builds the action and inserts it at index (0 to count); a bad index is logged.
    void insertActionObject(const QVariantMap &dictionary, int index);
    /// The first action with that ID, or null.
    std::shared_ptr<QVAction> actionWithID(quint32 id) const;
    QList<std::shared_ptr<QVAction>> actionsArray() const;
    int count() const;
    void resetActions();

private:
    QVActionsManager() = default;
    /// Null unless the action is to be left out; notes a missing class in missing.
    static std::shared_ptr<QVAction> buildAction(const QVariantMap &dictionary, QString *missingClass);

    mutable std::mutex m_mutex;
    QList<std::shared_ptr<QVAction>> m_actions;
    QVIDIndex<QVAction> m_index;
    std::shared_ptr<const int> m_batch;
    std::shared_ptr<BuiltAside> m_aside;
};
