#pragma once

#include "QVIDIndex.h"

#include <QList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <mutex>

class QVAction;
class QVLauncher;
class QVShortcut;

/// The engine's shortcuts, built from "shortcutsarray" of "Shortcuts.plist" in file order
/// (after the actions, contexts and launchers they refer to).
///
/// Filled, emptied and searched on the main thread; stopAllShortcuts() from any thread. A
/// running shortcut stays alive through its run thread after the store lets it go.
class QVShortcutsManager
{
public:
    static QVShortcutsManager &sharedManager();
    using BuiltAside = QVBuiltAside<QVShortcut>;

    /// Empties the store, then adds each dictionary in order; or, given the array that
    /// keepBuiltAside() was built from while the actions and launchers stores hold the actions
    /// and launchers built with them, takes those shortcuts and links them.
    void setShortcuts(const QVariantList &array);
    /// Builds the shortcuts of an array beside the store in use, their references resolved in
    /// the actions and launchers built aside with them (not in the stores in use). Any thread.
    static std::shared_ptr<BuiltAside> buildShortcutsAside(
        const QVariantList &array, const QVBuiltAside<QVAction> &actions, const QVBuiltAside<QVLauncher> &launchers);
    /// Keeps shortcuts built aside until setShortcuts() is handed their array. Any thread.
    void keepBuiltAside(std::shared_ptr<BuiltAside> shortcuts);
    void addShortcutObject(const QVariantMap &dictionary);
    /// Builds the shortcut and inserts it at index; with a bad index or no dictionary, logs
    /// "error insertShortcutObject <index> < <count> for <name>" and adds nothing.
    void insertShortcutObject(const QVariantMap &dictionary, int index);
    std::shared_ptr<QVShortcut> shortcutWithID(quint32 id) const;
    QList<std::shared_ptr<QVShortcut>> shortcutsArray() const;
    int count() const;
    /// Every running shortcut ends its run after the action under way.
    void stopAllShortcuts();
    /// Each shortcut leaves its launchers and contexts, then the store is emptied.
    void resetShortcuts();

private:
    QVShortcutsManager() = default;

    mutable std::mutex m_mutex;
    QList<std::shared_ptr<QVShortcut>> m_shortcuts;
    QVIDIndex<QVShortcut> m_index;
    std::shared_ptr<BuiltAside> m_aside;
};
