/*
 * Checks the registry that maps class names to shared descriptors: registering, lookup, the
 * subclass walk, removal and use from several threads. Each test builds its own ClassRegistry, so
 * names in one test cannot collide with those in another. Superclasses are linked by name alone,
 * which lets a class be registered without its superclass being known. While a BundleScope is
 * open, registrations made on its thread belong to a bundle and can be undone together.
 */
#include "ClassRegistry.h"
#include "Bundle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using qova::Bundle;
using qova::ClassDescriptor;
using qova::ClassRegistry;

namespace {

// A descriptor with data of its own. The number shows which of two objects with the same name the
// registry kept, and the type lets the typed lookup be told from the plain one.
class ActionClass : public ClassDescriptor
{
public:
    ActionClass(const QString &name, int family)
        : ClassDescriptor(name, QStringLiteral("QVAction"))
        , m_family(family)
    {
    }
    int familyID() const { return m_family; }

private:
    int m_family;
};

// Without a second argument the superclass name is empty, which makes a class with no parent to
// walk to.
std::shared_ptr<ClassDescriptor> plainClass(const QString &name, const QString &super = {})
{
    return std::make_shared<ClassDescriptor>(name, super);
}

TEST(ClassRegistry, RegistersLooksUpAndRefusesDuplicatesKeepingTheFirst)
{
    ClassRegistry registry;
    const auto first = std::make_shared<ActionClass>(QStringLiteral("ClipboardShortcut"), 1007);
    QString error;
    ASSERT_TRUE(registry.registerClass(first, &error)) << error.toStdString();
    EXPECT_EQ(registry.classNamed(QStringLiteral("ClipboardShortcut")), first);
    EXPECT_EQ(registry.classNamed(QStringLiteral("clipboardshortcut")), nullptr) << "names are case-sensitive";
    EXPECT_EQ(registry.classNamed(QStringLiteral("Unknown")), nullptr);
    EXPECT_EQ(first->bundle(), nullptr) << "a class built into the program has no bundle";

    // The duplicate carries 1 where the first carried 1007, so reading familyID below shows
    // whether the refused call replaced the entry all the same.
    EXPECT_FALSE(registry.registerClass(std::make_shared<ActionClass>(QStringLiteral("ClipboardShortcut"), 1), &error));
    EXPECT_TRUE(error.contains(QLatin1String("already registered"))) << error.toStdString();
    const auto kept = registry.classNamedAs<ActionClass>(QStringLiteral("ClipboardShortcut"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->familyID(), 1007);
}

TEST(ClassRegistry, RefusesEmptyNameAndNullDescriptor)
{
    ClassRegistry registry;
    QString error;
    EXPECT_FALSE(registry.registerClass(plainClass(QString()), &error));
    EXPECT_FALSE(error.isEmpty());
    // Cleared so that the next check cannot pass on the message left by the first refusal.
    error.clear();
    EXPECT_FALSE(registry.registerClass(nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(registry.classNames().isEmpty());
}

TEST(ClassRegistry, TypedLookupAnswersOnlyForTheRightDescriptorType)
{
    ClassRegistry registry;
    registry.registerClass(plainClass(QStringLiteral("Plain")));
    registry.registerClass(std::make_shared<ActionClass>(QStringLiteral("Typed"), 1009));
    // The two null answers have different causes: Plain is registered but is no ActionClass, while
    // Missing is not registered at all. Asked for as the base type, Plain is found.
    EXPECT_EQ(registry.classNamedAs<ActionClass>(QStringLiteral("Plain")), nullptr);
    EXPECT_EQ(registry.classNamedAs<ActionClass>(QStringLiteral("Missing")), nullptr);
    ASSERT_NE(registry.classNamedAs<ActionClass>(QStringLiteral("Typed")), nullptr);
    EXPECT_NE(registry.classNamedAs<ClassDescriptor>(QStringLiteral("Plain")), nullptr);
}

TEST(ClassRegistry, SubclassWalkFollowsSuperclassNames)
{
    ClassRegistry registry;
    registry.registerClass(plainClass(QStringLiteral("QVAction"), QStringLiteral("NSObject")));
    registry.registerClass(plainClass(QStringLiteral("AppShortcut"), QStringLiteral("QVAction")));
    registry.registerClass(plainClass(QStringLiteral("SpecialAppShortcut"), QStringLiteral("AppShortcut")));
    registry.registerClass(plainClass(QStringLiteral("Orphan"), QStringLiteral("NotLoaded")));
    // These two name each other as superclass. LoopA can be registered while LoopB is still
    // unknown, because the name is not checked at that point.
    registry.registerClass(plainClass(QStringLiteral("LoopA"), QStringLiteral("LoopB")));
    registry.registerClass(plainClass(QStringLiteral("LoopB"), QStringLiteral("LoopA")));

    struct Case
    {
        const char *name;
        const char *base;
        bool expected;
    };
    // The first two rows walk SpecialAppShortcut, AppShortcut, QVAction, NSObject. Each name is
    // compared with the base before it needs a descriptor, which is why NSObject and NotLoaded
    // match unregistered. A class counts as a subclass of itself, and the relation does not hold
    // in reverse.
    const Case cases[] = {
        {"SpecialAppShortcut", "QVAction", true},
        {"SpecialAppShortcut", "NSObject", true}, // last link not registered, matched by name
        {"AppShortcut", "AppShortcut", true},
        {"AppShortcut", "SpecialAppShortcut", false},
        {"QVAction", "AppShortcut", false},
        {"Orphan", "NotLoaded", true},
        {"Orphan", "QVAction", false},
        {"Unknown", "QVAction", false},
        {"LoopA", "QVAction", false}, // must end, not spin
        {"LoopA", "LoopB", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(registry.isSubclassOf(QString::fromLatin1(c.name), QString::fromLatin1(c.base)), c.expected)
            << c.name << " < " << c.base;
}

TEST(ClassRegistry, NamesAreSortedAndUnregisterRemoves)
{
    ClassRegistry registry;
    // Registered out of order, so a sorted list cannot be the order of insertion by chance.
    for (const char *name : {"Zeta", "Alpha", "Mid"})
        registry.registerClass(plainClass(QString::fromLatin1(name)));
    EXPECT_EQ(registry.classNames(), QStringList({"Alpha", "Mid", "Zeta"}));
    EXPECT_TRUE(registry.unregisterClass(QStringLiteral("Mid")));
    EXPECT_FALSE(registry.unregisterClass(QStringLiteral("Mid")));
    EXPECT_EQ(registry.classNamed(QStringLiteral("Mid")), nullptr);
    EXPECT_TRUE(registry.registerClass(plainClass(QStringLiteral("Mid")))) << "the name is free again";
}

TEST(ClassRegistry, BundleScopeGivesClassesTheirBundleAndRollsBackOnlyItsOwn)
{
    ClassRegistry registry;
    // The folder need not exist, since only the identity of the bundle object is compared.
    const auto bundle = std::make_shared<Bundle>(QStringLiteral("/nonexistent/Scope.bundle"));
    registry.registerClass(plainClass(QStringLiteral("BuiltIn")));
    {
        ClassRegistry::BundleScope scope(bundle);
        registry.registerClass(plainClass(QStringLiteral("FromBundle")));
        EXPECT_FALSE(registry.registerClass(plainClass(QStringLiteral("BuiltIn"))));
        // A registration from another thread while the bundle loads is not the bundle's.
        std::thread([&registry] { registry.registerClass(plainClass(QStringLiteral("OtherThread"))); }).join();
        EXPECT_EQ(registry.classNamed(QStringLiteral("FromBundle"))->bundle(), bundle);
        EXPECT_EQ(registry.classNamed(QStringLiteral("OtherThread"))->bundle(), nullptr);
        // Only FromBundle goes. BuiltIn was there before the scope and its duplicate was refused,
        // so it must not be on the list to undo, and OtherThread was registered outside the
        // scope's thread.
        scope.rollBack();
    }
    EXPECT_EQ(registry.classNamed(QStringLiteral("FromBundle")), nullptr);
    EXPECT_NE(registry.classNamed(QStringLiteral("BuiltIn")), nullptr) << "the refused duplicate took nothing away";
    EXPECT_NE(registry.classNamed(QStringLiteral("OtherThread")), nullptr);

    // The same thread registers again after the scope has ended, so this fails if closing the
    // scope leaves its bundle set for the thread.
    registry.registerClass(plainClass(QStringLiteral("AfterScope")));
    EXPECT_EQ(registry.classNamed(QStringLiteral("AfterScope"))->bundle(), nullptr);
}

TEST(ClassRegistry, LookupsFromWorkerThreadsWhileClassesAreAdded)
{
    ClassRegistry registry;
    registry.registerClass(plainClass(QStringLiteral("Stable")));
    std::atomic<bool> stop = false;
    std::atomic<int> misses = 0;
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!stop) {
                if (!registry.classNamed(QStringLiteral("Stable")))
                    ++misses;
                // C10 may or may not be registered when this runs, so the answer is not checked.
                // The call is there to make the walk read the registry while the main thread adds
                // to it.
                registry.isSubclassOf(QStringLiteral("C10"), QStringLiteral("Stable"));
            }
        });
    for (int i = 0; i < 2000; ++i)
        registry.registerClass(plainClass(QStringLiteral("C%1").arg(i), QStringLiteral("Stable")));
    // Must come before the joins, because the readers loop until they see it.
    stop = true;
    for (auto &reader : readers)
        reader.join();
    EXPECT_EQ(misses, 0);
    // The 2000 classes from the loop plus Stable: no registration was lost among the lookups.
    EXPECT_EQ(registry.classNames().size(), 2001);
}

} // namespace
