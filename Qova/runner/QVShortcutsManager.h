#pragma once

#include "QVIDIndex.h"

#include <QList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <mutex>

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

    void setShortcuts(const QVariantList &array);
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
};
