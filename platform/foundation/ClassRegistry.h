#pragma once

#include <QHash>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace qova {

class Bundle;

/// One registered class: what the program knows of a class by its name.
///
/// The base carries only the identity (name, superclass name) and the bundle that registered
/// it. Frameworks subclass it to answer their own class operations (an action class's family,
/// models, new data, new instances, ...) and find those through ClassRegistry::classNamedAs<T>().
class ClassDescriptor
{
public:
    explicit ClassDescriptor(QString className, QString superclassName = {});
    virtual ~ClassDescriptor();
    ClassDescriptor(const ClassDescriptor &) = delete;
    ClassDescriptor &operator=(const ClassDescriptor &) = delete;

    QString className() const { return m_className; }
    /// Empty for a root class.
    QString superclassName() const { return m_superclassName; }
    /// The plug-in bundle whose registration function registered the class; null for a class
    /// built into the program.
    std::shared_ptr<Bundle> bundle() const { return m_bundle; }

private:
    friend class ClassRegistry;
    const QString m_className;
    const QString m_superclassName;
    std::shared_ptr<Bundle> m_bundle; // set once, before the class becomes visible to lookups
};

/// Class names to class descriptors: how code finds a class that a plug-in brought in.
///
/// Lookups may come from any thread. Registration normally happens on the main thread while
/// plug-ins load; a class registered while a bundle's registration function runs (on that
/// thread) gets that bundle as its bundle().
class ClassRegistry
{
public:
    ClassRegistry();
    ~ClassRegistry();
    ClassRegistry(const ClassRegistry &) = delete;
    ClassRegistry &operator=(const ClassRegistry &) = delete;

    /// The program-wide registry, into which plug-in bundles register their classes.
    static ClassRegistry &shared();

    /// Adds a class. Refuses (false, an error text and a log line) a null descriptor, an empty
    /// name and a name that is already registered; the class registered first is kept.
    bool registerClass(std::shared_ptr<ClassDescriptor> descriptor, QString *error = nullptr);
    /// Removes a class; false when the name is unknown.
    bool unregisterClass(const QString &name);

    /// The class of that name, nullptr when unknown.
    std::shared_ptr<ClassDescriptor> classNamed(const QString &name) const;
    /// The class of that name when it is registered and its descriptor is a T, else nullptr.
    template<typename T>
    std::shared_ptr<T> classNamedAs(const QString &name) const
    {
        return std::dynamic_pointer_cast<T>(classNamed(name));
    }
    /// Whether the class is baseName or has it among its superclasses, following superclass
    /// names through the registry. A superclass need not be registered to be matched by name;
    /// the walk stops at the first one that is not registered. False for an unknown class.
    bool isSubclassOf(const QString &name, const QString &baseName) const;
    /// Every registered name, sorted.
    QStringList classNames() const;

    /// Makes every class registered on this thread during its lifetime belong to the bundle
    /// and remembers them so that a failed load can take them back. Used by Bundle::load().
    class BundleScope
    {
    public:
        explicit BundleScope(std::shared_ptr<Bundle> bundle);
        ~BundleScope();
        BundleScope(const BundleScope &) = delete;
        BundleScope &operator=(const BundleScope &) = delete;
        /// Unregisters what was registered for the bundle in this scope.
        void rollBack();

    private:
        friend class ClassRegistry;
        std::shared_ptr<Bundle> m_bundle;
        std::vector<std::pair<ClassRegistry *, QString>> m_registered;
        BundleScope *m_outer;
    };

private:
    // Qt's lock lets a waiting writer in before new readers: busy lookups cannot starve
    // registration.
    mutable QReadWriteLock m_mutex;
    QHash<QString, std::shared_ptr<ClassDescriptor>> m_classes;
};

} // namespace qova
