/*
 * Keeps the last array given for each kind of object, with a flag telling that it was given. The
 * public setters and resets only name a kind and pass through keep() and forget(), which change
 * array and flag together. One instance is installed for the whole program and is reached through
 * current() or currentShared().
 */
#include "QVEngineStores.h"

namespace {

std::shared_ptr<QVEngineStores> &installed()
{
    static std::shared_ptr<QVEngineStores> stores = std::make_shared<QVEngineStores>();
    return stores;
}

} // namespace

QVEngineStores::QVEngineStores() = default;
QVEngineStores::~QVEngineStores() = default;

QVEngineStores &QVEngineStores::current()
{
    // The reference lasts only as long as the installed object; a caller that may outlive an
    // install() takes currentShared() instead.
    return *installed();
}

std::shared_ptr<QVEngineStores> QVEngineStores::currentShared()
{
    return installed();
}

void QVEngineStores::install(std::shared_ptr<QVEngineStores> stores)
{
    // Null installs a fresh, empty object, so current() has something to dereference.
    installed() = stores ? std::move(stores) : std::make_shared<QVEngineStores>();
}

void QVEngineStores::resetPalettes()
{
    forget(Kind::Palettes);
}

void QVEngineStores::resetMenus()
{
    forget(Kind::Menus);
}

void QVEngineStores::resetShortcuts()
{
    forget(Kind::Shortcuts);
}

void QVEngineStores::resetLaunchers()
{
    forget(Kind::Launchers);
}

void QVEngineStores::resetContexts()
{
    forget(Kind::Contexts);
}

void QVEngineStores::resetActions()
{
    forget(Kind::Actions);
}

void QVEngineStores::setActions(const QVariantList &array)
{
    keep(Kind::Actions, array);
}

void QVEngineStores::setContexts(const QVariantList &array)
{
    keep(Kind::Contexts, array);
}

void QVEngineStores::setLaunchers(const QVariantList &array)
{
    keep(Kind::Launchers, array);
}

void QVEngineStores::setShortcuts(const QVariantList &array)
{
    keep(Kind::Shortcuts, array);
}

void QVEngineStores::setMenus(const QVariantList &array)
{
    keep(Kind::Menus, array);
}

void QVEngineStores::setPalettes(const QVariantList &array)
{
    keep(Kind::Palettes, array);
}

QVariantList QVEngineStores::loadedArray(Kind kind) const
{
    return m_arrays[static_cast<int>(kind)];
}

bool QVEngineStores::wasLoaded(Kind kind) const
{
    // Tells an empty array that was loaded from one never loaded: after setMenus({}) this is true,
    // after resetMenus() false.
    return m_loaded[static_cast<int>(kind)];
}

void QVEngineStores::keep(Kind kind, const QVariantList &array)
{
    m_arrays[static_cast<int>(kind)] = array;
    m_loaded[static_cast<int>(kind)] = true;
}

void QVEngineStores::forget(Kind kind)
{
    m_arrays[static_cast<int>(kind)].clear();
    m_loaded[static_cast<int>(kind)] = false;
}
