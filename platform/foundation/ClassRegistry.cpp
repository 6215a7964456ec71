/*
 * Keeps a locked table from class names to descriptors and ties each class to the bundle being
 * loaded when it was registered. A BundleScope makes itself current for its thread;
 * registerClass() reads it to set the descriptor's bundle and notes the name in it, and rollBack()
 * uses those notes to undo a failed load. Lookups share the read lock and hand out shared
 * pointers, so a descriptor outlives its removal for whoever still holds it.
 */
#include "ClassRegistry.h"

#include "Bundle.h"
#include "BundleLoader.h"

#include <QReadWriteLock>
#include <QSet>

namespace qova {

namespace {
// The innermost bundle scope of this thread: registrations made from another thread while a
// bundle loads must not be taken for that bundle's classes.
thread_local ClassRegistry::BundleScope *t_currentScope = nullptr;
} // namespace

ClassDescriptor::ClassDescriptor(QString className, QString superclassName)
    : m_className(std::move(className))
    , m_superclassName(std::move(superclassName))
{
}

// Defined out of line so that the vtable and type information are emitted here, not in each
// plug-in that subclasses it; classNamedAs() relies on that type information for its cast.
ClassDescriptor::~ClassDescriptor() = default;

ClassRegistry::ClassRegistry() = default;
ClassRegistry::~ClassRegistry() = default;

ClassRegistry &ClassRegistry::shared()
{
    // Built on first use, so a plug-in's static initialisers can already register into it.
    static ClassRegistry registry;
    return registry;
}

bool ClassRegistry::registerClass(std::shared_ptr<ClassDescriptor> descriptor, QString *error)
{
    auto refuse = [error](const QString &reason) {
        qCWarning(lcBundles).noquote() << "ClassRegistry registerClass:" << reason;
        if (error)
            *error = reason;
        return false;
    };
    if (!descriptor)
        return refuse(QStringLiteral("no class descriptor"));
    const QString name = descriptor->className();
    if (name.isEmpty())
        return refuse(QStringLiteral("a class needs a name"));

    BundleScope *scope = t_currentScope;
    {
        QWriteLocker lock(&m_mutex);
        if (const auto existing = m_classes.value(name)) {
            // The copied pointer keeps the existing descriptor alive, so the owner lookup and the
            // logging can run without blocking other threads.
            lock.unlock();
            const auto owner = existing->bundle();
            return refuse(QStringLiteral("class %1 is already registered (by %2); the new one is refused")
                              .arg(name, owner ? owner->bundlePath() : QStringLiteral("the program")));
        }
        if (scope && !descriptor->m_bundle)
            descriptor->m_bundle = scope->m_bundle;
        m_classes.insert(name, descriptor);
    }
    // Noted only after a successful insert: a refused duplicate must not let rollBack() touch the
    // class that was there first.
    if (scope)
        scope->m_registered.emplace_back(this, name);
    return true;
}

bool ClassRegistry::unregisterClass(const QString &name)
{
    QWriteLocker lock(&m_mutex);
    return m_classes.remove(name) > 0;
}

std::shared_ptr<ClassDescriptor> ClassRegistry::classNamed(const QString &name) const
{
    QReadLocker lock(&m_mutex);
    return m_classes.value(name);
}

bool ClassRegistry::isSubclassOf(const QString &name, const QString &baseName) const
{
    // Held for the whole walk, so the chain cannot change between two steps.
    QReadLocker lock(&m_mutex);
    auto current = m_classes.value(name);
    if (!current)
        return false;
    QSet<QString> seen; // a superclass loop made by careless plug-ins must not hang the caller
    // With A deriving from B, and B from an unregistered C, asking whether A is a C goes from A to
    // B and matches C by name. Asking for D instead finds no descriptor for C, which ends the loop
    // with false.
    while (current) {
        const QString currentName = current->className();
        if (currentName == baseName)
            return true;
        if (seen.contains(currentName))
            return false;
        seen.insert(currentName);
        const QString super = current->superclassName();
        if (super.isEmpty())
            return false;
        if (super == baseName)
            return true;
        current = m_classes.value(super);
    }
    return false;
}

QStringList ClassRegistry::classNames() const
{
    QStringList names;
    {
        QReadLocker lock(&m_mutex);
        names = m_classes.keys();
    }
    // QHash keeps no order. Sorting the copy after the lock is released keeps writers from waiting
    // for it.
    names.sort();
    return names;
}

ClassRegistry::BundleScope::BundleScope(std::shared_ptr<Bundle> bundle)
    : m_bundle(std::move(bundle))
    , m_outer(t_currentScope)
{
    // Scopes nest when a registration function loads another bundle: the inner one takes over
    // until its destructor restores the outer. They must therefore end in reverse order, on the
    // thread that made them.
    t_currentScope = this;
}

ClassRegistry::BundleScope::~BundleScope()
{
    t_currentScope = m_outer;
}

// Has to be called explicitly, as the destructor keeps the classes. Those of a bundle loaded in a
// nested scope are noted there, so they survive the failure of the outer load.
void ClassRegistry::BundleScope::rollBack()
{
    for (const auto &[registry, name] : m_registered) {
        QWriteLocker lock(&registry->m_mutex);
        const auto it = registry->m_classes.constFind(name);
        // Only what this load added: the name may have been taken back and reused since.
        if (it != registry->m_classes.cend() && it.value()->bundle() == m_bundle)
            registry->m_classes.erase(it);
    }
    m_registered.clear();
}

} // namespace qova
