#pragma once

#include "QVObjectFiles.h"

#include <QLoggingCategory>
#include <QVariantList>
#include <QVariantMap>
#include <array>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

/// The engine's six object stores as the loader sees them: readPrefs() empties them
/// (palettes, menus, shortcuts, launchers, contexts, actions) and then hands each the array
/// of its object file (actions, contexts, launchers, shortcuts, menus, palettes).
///
/// The real stores install a subclass at start. Until then this base class only keeps the
/// arrays it is given, so that what was loaded can be looked at (loadedArray()); stores made to
/// hand the calls on, and the stores they hand them to, keep none. All calls come on the main
/// thread.
///
/// Each part of the engine owns some kinds. A part installs a subclass made with the stores
/// installed before it (QVEngineStores(currentShared())) and overrides only its own kinds,
/// calling the base from each override: the base keeps the array and hands every call on to
/// the stores it was made with, so the parts may install in any order.
class QVEngineStores
{
public:
    using Kind = QVObjectFiles::Kind;

    QVEngineStores();
    /// Stores that hand every call on to next. Neither these nor next keep the arrays any more.
    explicit QVEngineStores(std::shared_ptr<QVEngineStores> next);
    virtual ~QVEngineStores();
    QVEngineStores(const QVEngineStores &) = delete;
    QVEngineStores &operator=(const QVEngineStores &) = delete;

    /// The stores now installed; a plain QVEngineStores until something is installed.
    static QVEngineStores &current();
    /// The same, shared: a part that installs stores for its own kinds keeps the stores it
    /// replaces and hands them the other kinds.
    static std::shared_ptr<QVEngineStores> currentShared();
    /// Installs stores (null goes back to a new plain QVEngineStores).
    static void install(std::shared_ptr<QVEngineStores> stores);

    /// Empties every store, in the order the objects depend on each other: palettes, menus,
    /// shortcuts, launchers, contexts, actions.
    void resetAll();

    virtual void resetPalettes();
    virtual void resetMenus();
    virtual void resetShortcuts();
    virtual void resetLaunchers();
    virtual void resetContexts();
    virtual void resetActions();

    virtual void setActions(const QVariantList &array);
    virtual void setContexts(const QVariantList &array);
    virtual void setLaunchers(const QVariantList &array);
    virtual void setShortcuts(const QVariantList &array);
    virtual void setMenus(const QVariantList &array);
    virtual void setPalettes(const QVariantList &array);

    /// Hands each dictionary of an object array to add, in order. Any other element is left
    /// out with a log line in category naming where the array was read and its key.
    static void forEachDictionary(const QVariantList &array, const QLoggingCategory &category, const char *where,
        const char *key, const std::function<void(const QVariantMap &)> &add);

    /// What a store lets go at a reset (its old objects): freed here and now, or, while a
    /// ReleaseLater is in place, kept until it is taken, so that the objects of a large user
    /// are not freed on the main thread while it swaps in new ones. Main thread.
    template<typename Objects>
    static void letGo(Objects &&objects)
    {
        letGoErased(std::make_shared<std::decay_t<Objects>>(std::forward<Objects>(objects)));
    }
    static void letGoErased(std::shared_ptr<void> objects);
    /// While one exists, letGo() keeps what it is given for take(). Main thread, one at a time.
    class ReleaseLater
    {
    public:
        ReleaseLater();
        ~ReleaseLater();
        ReleaseLater(const ReleaseLater &) = delete;
        ReleaseLater &operator=(const ReleaseLater &) = delete;
        /// What was let go so far; the caller frees it where it wants.
        std::vector<std::shared_ptr<void>> take() { return std::exchange(m_kept, {}); }

    private:
        friend class QVEngineStores;
        std::vector<std::shared_ptr<void>> m_kept;
    };

    /// The array last given for the kind since its last reset (empty when none, or when these
    /// stores hand their calls on or are handed them).
    QVariantList loadedArray(Kind kind) const;
    /// Whether the kind was given an array since its last reset.
    bool wasLoaded(Kind kind) const;

private:
    void keep(Kind kind, const QVariantList &array);
    void forget(Kind kind);

    std::shared_ptr<QVEngineStores> m_next;
    std::array<QVariantList, QVObjectFiles::kKindCount> m_arrays;
    std::array<bool, QVObjectFiles::kKindCount> m_loaded {};
    bool m_keepsArrays = true;
};
