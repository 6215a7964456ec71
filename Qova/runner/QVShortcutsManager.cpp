/*
 * Holds the shortcuts in use as an ordered list with an ID index beside it, both changed together
 * under one mutex. The store is filled either by building a shortcut from each dictionary in turn,
 * or by adopting a batch that buildShortcutsAside() prepared and keepBuiltAside() parked. Calls
 * into the shortcuts themselves (building, linking, stopping, unlinking) are made with the mutex
 * released, on a copy of the list or on the list swapped out. That matters because the mutex is
 * not recursive, and such a call may lead back to a lookup here.
 */
#include "QVShortcutsManager.h"

#include "QVActionsManager.h"
#include "QVAppl.h"
#include "QVEngineStores.h"
#include "QVLaunchersManager.h"
#include "QVRunnerLog.h"
#include "QVShortcut.h"

#include <utility>

QVShortcutsManager &QVShortcutsManager::sharedManager()
{
    // Created on first use and never deleted, so a thread still running while the process exits
    // finds it intact.
    static QVShortcutsManager *manager = new QVShortcutsManager;
    return *manager;
}

void QVShortcutsManager::setShortcuts(const QVariantList &array)
{
    std::shared_ptr<BuiltAside> aside;
    {
        std::lock_guard lock(m_mutex);
        // The parked batch is taken out before it is checked, so one that does not match this
        // array is dropped rather than kept for a later call.
        aside = std::exchange(m_aside, nullptr);
    }
    // Shortcuts built aside refer to the actions and launchers built with them: they are taken
    // only when those are the ones in the stores, never beside objects of another reading.
    if (aside && aside->builtFrom(array) && QVActionsManager::sharedManager().holdsBatch(aside->batch)
        && QVLaunchersManager::shared().holdsBatch(aside->batch)) {
        {
            // List and index change under the same lock; a lookup between the two would search one
            // with the other's contents.
            std::lock_guard lock(m_mutex);
            m_shortcuts = std::move(aside->objects);
            m_index = std::move(aside->index);
        }
        // Walked as a const copy: a copy walked as it is would be detached, 100,000 pointers
        // counted up and down for nothing.
        const auto shortcuts = shortcutsArray();
        for (const auto &shortcut : shortcuts)
            shortcut->linkBuiltAside();
        if (QVAppl::TraceAppEng())
            qCInfo(lcQVShortcut, "QVShortcutsManager setShortcuts: %d shortcuts built aside", count());
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_shortcuts.clear();
        m_index.clear();
        m_shortcuts.reserve(array.size());
        m_index.reserve(array.size());
    }
    QVEngineStores::forEachDictionary(array, lcQVShortcut(), "QVShortcutsManager setShortcuts", "shortcutsarray",
        [this](const QVariantMap &dictionary) { addShortcutObject(dictionary); });
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVShortcut, "QVShortcutsManager setShortcuts: %d shortcuts", count());
}

std::shared_ptr<QVShortcutsManager::BuiltAside> QVShortcutsManager::buildShortcutsAside(
    const QVariantList &array, const QVBuiltAside<QVAction> &actions, const QVBuiltAside<QVLauncher> &launchers)
{
    // The batch tag comes from the actions alone, so the launchers passed in must belong to the
    // same batch: setShortcuts() later compares this one tag with both stores.
    auto aside = std::make_shared<BuiltAside>(array, actions.batch);
    const QVShortcut::References references {
        [&actions](quint32 id) { return actions.find(id); },
        [&launchers](quint32 id) { return launchers.find(id); },
    };
    QVEngineStores::forEachDictionary(
        array, lcQVShortcut(), "QVShortcutsManager setShortcuts", "shortcutsarray", [&](const QVariantMap &dictionary) {
            if (dictionary.isEmpty()) {
                // Position and count are the same number here because the shortcut would have been
                // appended: after three built shortcuts the line reads "3 < 3".
                qCWarning(lcQVShortcut, "error insertShortcutObject %lld < %lld for unknown",
                    static_cast<long long>(aside->objects.size()), static_cast<long long>(aside->objects.size()));
                return;
            }
            aside->append(QVShortcut::shortcutBuiltAside(dictionary, references));
        });
    return aside;
}

void QVShortcutsManager::keepBuiltAside(std::shared_ptr<BuiltAside> shortcuts)
{
    std::lock_guard lock(m_mutex);
    m_aside = std::move(shortcuts);
}

void QVShortcutsManager::addShortcutObject(const QVariantMap &dictionary)
{
    insertShortcutObject(dictionary, count());
}

void QVShortcutsManager::insertShortcutObject(const QVariantMap &dictionary, int index)
{
    const int current = count();
    // An index equal to the count is valid and appends: with three shortcuts, 0 to 3 pass, while
    // -1 and 4 are refused.
    if (index < 0 || index > current || dictionary.isEmpty()) {
        const QString name
            = dictionary.isEmpty() ? QStringLiteral("unknown") : dictionary.value(QStringLiteral("cutname")).toString();
        qCWarning(lcQVShortcut, "error insertShortcutObject %d < %d for %s", index, current, qPrintable(name));
        return;
    }
    auto shortcut = QVShortcut::shortcutWithDictionaryInLauncher(dictionary);
    std::lock_guard lock(m_mutex);
    // The count was read under an earlier lock, so the index is clamped to the size the list has
    // now; past its end, the insertion would be out of range.
    const qsizetype at = std::min<qsizetype>(index, m_shortcuts.size());
    m_shortcuts.insert(at, shortcut);
    // Told after the insertion, since it is handed the list with the new shortcut already at that
    // position.
    m_index.inserted(m_shortcuts, at);
}

std::shared_ptr<QVShortcut> QVShortcutsManager::shortcutWithID(quint32 id) const
{
    std::lock_guard lock(m_mutex);
    return m_index.find(m_shortcuts, id);
}

QList<std::shared_ptr<QVShortcut>> QVShortcutsManager::shortcutsArray() const
{
    std::lock_guard lock(m_mutex);
    return m_shortcuts;
}

int QVShortcutsManager::count() const
{
    std::lock_guard lock(m_mutex);
    return int(m_shortcuts.size());
}

void QVShortcutsManager::stopAllShortcuts()
{
    const auto shortcuts = shortcutsArray();
    for (const auto &shortcut : shortcuts) {
        // The last test catches a shortcut whose run is over but which still has an action going
        // past its time limit.
        if (shortcut->canGoRunning() || shortcut->isRunning() || shortcut->hasLingeringRuns())
            shortcut->forceStopRunning();
    }
}

void QVShortcutsManager::resetShortcuts()
{
    QList<std::shared_ptr<QVShortcut>> shortcuts;
    {
        std::lock_guard lock(m_mutex);
        // Swapped out first, so lookups find an empty store while the shortcuts are still leaving
        // their launchers and contexts.
        shortcuts.swap(m_shortcuts);
        m_index.clear();
    }
    for (const auto &shortcut : std::as_const(shortcuts))
        shortcut->beforeDealloc();
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVShortcut, "QVShortcutsManager resetShortcuts: %lld shortcuts let go",
            static_cast<long long>(shortcuts.size()));
    QVEngineStores::letGo(std::move(shortcuts));
}
