/*
 * Passes resets and object arrays down a chain of stores, from the installed one through each
 * m_next. Each link notes that a kind was loaded or reset, then makes the same call on the next
 * link. The array itself is kept only by stores that are not part of a chain. Old objects given to
 * letGo() are freed at once or collected by the ReleaseLater in place; neither that pointer nor
 * the installed stores have a lock, so calls must stay on one thread.
 */
#include "QVEngineStores.h"

namespace {

// Returns a reference to the static pointer itself, so that install() can assign through it. The
// first use creates the plain stores, so there is always something to call.
std::shared_ptr<QVEngineStores> &installed()
{
    static std::shared_ptr<QVEngineStores> stores = std::make_shared<QVEngineStores>();
    return stores;
}

QVEngineStores::ReleaseLater *s_releaseLater = nullptr;

} // namespace

QVEngineStores::ReleaseLater::ReleaseLater()
{
    s_releaseLater = this;
}

QVEngineStores::ReleaseLater::~ReleaseLater()
{
    // Clears the pointer only if it is still this object's, so that a newer ReleaseLater is not
    // unhooked by an older one going away.
    if (s_releaseLater == this)
        s_releaseLater = nullptr;
}

void QVEngineStores::letGoErased(std::shared_ptr<void> objects)
{
    // Without a ReleaseLater nothing is stored, and the reference made by letGo() ends with this
    // call, freeing the objects there.
    if (s_releaseLater)
        s_releaseLater->m_kept.push_back(std::move(objects));
}

QVEngineStores::QVEngineStores() = default;
QVEngineStores::QVEngineStores(std::shared_ptr<QVEngineStores> next)
    : m_next(std::move(next))
    , m_keepsArrays(false)
{
    // The parts build their objects from the arrays: stores that only hand the arrays on to
    // them would hold a second copy of everything read for as long as the engine runs.
    for (QVEngineStores *stores = m_next.get(); stores; stores = stores->m_next.get()) {
        // The loop covers the whole chain, not just the direct neighbour. The m_loaded flags are
        // kept, so wasLoaded() still answers for arrays dropped here.
        stores->m_keepsArrays = false;
        for (QVariantList &array : stores->m_arrays)
            array.clear();
    }
}
QVEngineStores::~QVEngineStores() = default;

QVEngineStores &QVEngineStores::current()
{
    return *installed();
}

std::shared_ptr<QVEngineStores> QVEngineStores::currentShared()
{
    return installed();
}

void QVEngineStores::install(std::shared_ptr<QVEngineStores> stores)
{
    // The replaced stores live on only if someone still holds them, as new stores made from
    // currentShared() do through m_next. Stores made without them cut them off from every later
    // call.
    installed() = stores ? std::move(stores) : std::make_shared<QVEngineStores>();
}

void QVEngineStores::forEachDictionary(const QVariantList &array, const QLoggingCategory &category, const char *where,
    const char *key, const std::function<void(const QVariantMap &)> &add)
{
    for (const QVariant &item : array) {
        // The type must match exactly; no conversion is tried. For a map, a string and a map, add
        // runs twice and one warning is logged, so positions in a built list can differ from those
        // in the array.
        if (item.typeId() != QMetaType::QVariantMap) {
            qCWarning(
                category, "%s: an element of \"%s\" is a %s, not a dictionary; left out", where, key, item.typeName());
            continue;
        }
        add(item.toMap());
    }
}

// These calls are virtual and start at the outermost stores, so an override for a kind runs
// wherever in the chain its part sits, as long as the overrides above it call their base.
void QVEngineStores::resetAll()
{
    resetPalettes();
    resetMenus();
    resetShortcuts();
    resetLaunchers();
    resetContexts();
    resetActions();
}

void QVEngineStores::resetPalettes()
{
    forget(Kind::Palettes);
    if (m_next)
        m_next->resetPalettes();
}

void QVEngineStores::resetMenus()
{
    forget(Kind::Menus);
    if (m_next)
        m_next->resetMenus();
}

void QVEngineStores::resetShortcuts()
{
    forget(Kind::Shortcuts);
    if (m_next)
        m_next->resetShortcuts();
}

void QVEngineStores::resetLaunchers()
{
    forget(Kind::Launchers);
    if (m_next)
        m_next->resetLaunchers();
}

void QVEngineStores::resetContexts()
{
    forget(Kind::Contexts);
    if (m_next)
        m_next->resetContexts();
}

void QVEngineStores::resetActions()
{
    forget(Kind::Actions);
    if (m_next)
        m_next->resetActions();
}

// The note is made before the call goes on, so wasLoaded() is already true on this link while the
// next ones build their objects.
void QVEngineStores::setActions(const QVariantList &array)
{
    keep(Kind::Actions, array);
    if (m_next)
        m_next->setActions(array);
}

void QVEngineStores::setContexts(const QVariantList &array)
{
    keep(Kind::Contexts, array);
    if (m_next)
        m_next->setContexts(array);
}

void QVEngineStores::setLaunchers(const QVariantList &array)
{
    keep(Kind::Launchers, array);
    if (m_next)
        m_next->setLaunchers(array);
}

void QVEngineStores::setShortcuts(const QVariantList &array)
{
    keep(Kind::Shortcuts, array);
    if (m_next)
        m_next->setShortcuts(array);
}

void QVEngineStores::setMenus(const QVariantList &array)
{
    keep(Kind::Menus, array);
    if (m_next)
        m_next->setMenus(array);
}

void QVEngineStores::setPalettes(const QVariantList &array)
{
    keep(Kind::Palettes, array);
    if (m_next)
        m_next->setPalettes(array);
}

QVariantList QVEngineStores::loadedArray(Kind kind) const
{
    return m_arrays[static_cast<int>(kind)];
}

bool QVEngineStores::wasLoaded(Kind kind) const
{
    return m_loaded[static_cast<int>(kind)];
}

void QVEngineStores::keep(Kind kind, const QVariantList &array)
{
    if (m_keepsArrays)
        m_arrays[static_cast<int>(kind)] = array;
    // Set even when the array is empty or not kept, so loaded with nothing in it can be told from
    // not loaded.
    m_loaded[static_cast<int>(kind)] = true;
}

// Clears the array whether or not arrays are kept, which is harmless for one that is already
// empty.
void QVEngineStores::forget(Kind kind)
{
    m_arrays[static_cast<int>(kind)].clear();
    m_loaded[static_cast<int>(kind)] = false;
}
