/*
 * Opens plug-in bundles and lets each one register its classes. Bundle::load() checks the folder
 * and its Info.plist, opens the shared object inside a ClassRegistry::BundleScope, calls the
 * registration function found from the principal class name, then checks that this class exists
 * and belongs to the bundle. A failure before that call is not recorded, so a later load() goes
 * through the steps again; a result after it is final and kept by canonical path. BundleLoader
 * runs load() over a folder's entries and lets the host judge each principal class. Where both
 * locks are needed, loadMutex() is taken before the bundle's m_mutex.
 */
#include "BundleLoader.h"

#include "ClassRegistry.h"
#include "PluginExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

#include <dlfcn.h>

#include <exception>
#include <mutex>

Q_LOGGING_CATEGORY(lcBundles, "qova.foundation.bundles")

namespace qova {

namespace {

// Enough to repeat the same answer, failure code and text included, to a different Bundle object
// that asks for the same folder later.
struct LoadOutcome
{
    bool ok = false;
    Bundle::LoadFailure failure = Bundle::LoadFailure::None;
    QString reason;
};

// Loading is serialised program-wide: the registry's bundle scope and the dynamic loader's
// error text must belong to one load at a time. Recursive so that a registration function may
// load a bundle it depends on.
std::recursive_mutex &loadMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

// Outcomes of bundles whose registration function has run, by canonical path. That function
// runs at most once per folder, whichever Bundle object asks.
QHash<QString, LoadOutcome> &finalOutcomes()
{
    static QHash<QString, LoadOutcome> outcomes;
    return outcomes;
}

// Folders whose load is under way on the loading thread: a registration function that loads its
// own bundle again must get an error, not run itself over and over.
QSet<QString> &loadsUnderWay()
{
    static QSet<QString> folders;
    return folders;
}

bool isClassName(const QString &name)
{
    // ASCII letters, digits and underscores, with no digit in front: "FooAction" passes, while
    // "2Foo" and "Foo.Action" do not.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

QString canonicalPathOf(const Bundle &bundle)
{
    // A symbolic link and its target must give the same key, or one folder's registration function
    // could run twice. canonicalFilePath() is empty for a path that does not exist, so the path as
    // given then stands in.
    const QString canonical = QFileInfo(bundle.bundlePath()).canonicalFilePath();
    return canonical.isEmpty() ? bundle.bundlePath() : canonical;
}

} // namespace

// Holds m_mutex only for the assignment, then fills in the caller's text if one was asked for. It
// returns false so that load() can set the state and leave in one statement.
bool Bundle::failLoad(LoadFailure failure, const QString &reason, QString *error)
{
    {
        std::lock_guard lock(m_mutex);
        m_loadFailure = failure;
    }
    if (error)
        *error = reason;
    return false;
}

// Answers for the folder, not for this object: it is true even when a different Bundle object did
// the loading. The call waits while another thread loads any bundle. Asked from inside the
// bundle's own registration function it gives false, because the outcome is recorded only after
// that function returns.
bool Bundle::isLoaded() const
{
    std::lock_guard lock(loadMutex());
    const auto it = finalOutcomes().constFind(canonicalPathOf(*this));
    return it != finalOutcomes().cend() && it->ok;
}

Bundle::LoadFailure Bundle::loadFailure() const
{
    // Takes only m_mutex, so unlike isLoaded() it need not wait for loadMutex().
    std::lock_guard lock(m_mutex);
    return m_loadFailure;
}

bool Bundle::load(QString *error)
{
    // Held until load() returns, registration function included, so a second thread asking for the
    // same folder waits and then finds the recorded outcome.
    std::lock_guard loadLock(loadMutex());
    const QString key = canonicalPathOf(*this);
    // The recorded result is also copied into this object's m_loadFailure, since the load may have
    // been done through another Bundle object.
    if (const auto it = finalOutcomes().constFind(key); it != finalOutcomes().cend()) {
        if (it->ok) {
            std::lock_guard lock(m_mutex);
            m_loadFailure = LoadFailure::None;
            return true;
        }
        return failLoad(it->failure, it->reason, error);
    }

    if (loadsUnderWay().contains(key))
        return failLoad(LoadFailure::RegistrationFailed,
            QStringLiteral("the bundle is already being loaded (its registration asked to load it again)"), error);

    if (!isValid())
        return failLoad(LoadFailure::NotABundle, QStringLiteral("no bundle folder at %1").arg(m_path), error);

    const InfoState &information = info();
    if (!information.exists)
        return failLoad(LoadFailure::NoInfoPlist, QStringLiteral("missing Contents/Info.plist"), error);
    if (!information.ok)
        return failLoad(
            LoadFailure::BadInfoPlist, QStringLiteral("damaged Contents/Info.plist: %1").arg(information.error), error);

    const QVariant principalValue = information.dictionary.value(QStringLiteral("NSPrincipalClass"));
    // Only a real string counts. toString() would also turn a number into text, so another type is
    // treated like a missing key.
    const QString principal = principalValue.typeId() == QMetaType::QString ? principalValue.toString() : QString();
    if (principal.isEmpty())
        return failLoad(LoadFailure::BadInfoPlist, QStringLiteral("Info.plist has no NSPrincipalClass string"), error);
    // The name becomes part of a symbol name.
    if (!isClassName(principal))
        return failLoad(LoadFailure::BadInfoPlist,
            QStringLiteral("Info.plist NSPrincipalClass \"%1\" is not a class name").arg(principal), error);

    const QVariant executableValue = information.dictionary.value(QStringLiteral("CFBundleExecutable"));
    const QString executable = executableValue.typeId() == QMetaType::QString ? executableValue.toString() : QString();
    if (executable.isEmpty())
        return failLoad(
            LoadFailure::BadInfoPlist, QStringLiteral("Info.plist has no CFBundleExecutable string"), error);
    // The shared object must be the bundle's own, never a file elsewhere that the name points to.
    if (executable.contains(QLatin1Char('/')) || executable == QLatin1String(".") || executable == QLatin1String(".."))
        return failLoad(LoadFailure::BadInfoPlist,
            QStringLiteral("Info.plist CFBundleExecutable \"%1\" is not a file name").arg(executable), error);
    const QString executableFile = m_path + QLatin1String("/Contents/MacOS/") + executable;
    if (!QFileInfo(executableFile).isFile())
        return failLoad(LoadFailure::NoExecutable,
            QStringLiteral("missing shared object Contents/MacOS/%1").arg(executable), error);

    // Classes must get the program's one object for this folder, whichever object loads it.
    std::shared_ptr<Bundle> self = weak_from_this().lock();
    // weak_from_this() yields nothing when no shared_ptr owns this object; the classes still need
    // an owner that can be shared.
    if (!self)
        self = bundleWithPath(m_path);
    ClassRegistry &registry = ClassRegistry::shared();
    ClassRegistry::BundleScope scope(self); // covers static initialisers that register, too
    loadsUnderWay().insert(key);
    // Clears the mark on every way out, so a load that failed early does not make the next attempt
    // look like a recursive one.
    const auto underWay = qScopeGuard([&key] { loadsUnderWay().remove(key); });

    // Drops any error text left by an earlier call. With RTLD_NOW, unresolved functions make
    // dlopen() fail here instead of at their first call; RTLD_LOCAL keeps the bundle's symbols
    // from resolving those of objects loaded later, so bundles may export equal names.
    dlerror();
    // Never closed: classes, their descriptors and anything handed out keep pointing into it.
    void *handle = dlopen(QFile::encodeName(executableFile).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *text = dlerror();
        scope.rollBack();
        return failLoad(LoadFailure::OpenFailed,
            QStringLiteral("cannot load Contents/MacOS/%1: %2")
                .arg(executable, text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error")),
            error);
    }

    const QByteArray symbol = registrationFunctionName(principal);
    dlerror();
    void *address = dlsym(handle, symbol.constData());
    if (!address) {
        // Static initialisers may have registered classes during dlopen(), so there can be
        // something to take back although no registration function ran.
        scope.rollBack();
        return failLoad(LoadFailure::NoRegistrationFunction,
            QStringLiteral("Contents/MacOS/%1 exports no registration function %2")
                .arg(executable, QString::fromLatin1(symbol)),
            error);
    }

    // Every path after the registration function has been called must leave through here: it takes
    // back the classes of a failed load and records the outcome that stops the function from
    // running again.
    auto finish = [&](bool ok, LoadFailure failure, const QString &reason) {
        if (!ok)
            scope.rollBack();
        finalOutcomes().insert(key, LoadOutcome {ok, failure, reason});
        if (ok) {
            std::lock_guard lock(m_mutex);
            m_loadFailure = LoadFailure::None;
            return true;
        }
        return failLoad(failure, reason, error);
    };

    // dlsym() returns an untyped address, so nothing here can check the signature: the exported
    // function must match RegistrationFunction exactly.
    const auto registrationFunction = reinterpret_cast<RegistrationFunction>(address);
    bool registered = false;
    // An exception from the plug-in becomes a failed outcome, so load() still records it and the
    // host can go on with other bundles.
    try {
        registered = registrationFunction(registry, *self);
    } catch (const std::exception &exception) {
        return finish(false, LoadFailure::RegistrationFailed,
            QStringLiteral("%1 threw: %2").arg(QString::fromLatin1(symbol), QString::fromLocal8Bit(exception.what())));
    } catch (...) {
        return finish(false, LoadFailure::RegistrationFailed,
            QStringLiteral("%1 threw an exception").arg(QString::fromLatin1(symbol)));
    }
    if (!registered)
        return finish(false, LoadFailure::RegistrationFailed,
            QStringLiteral("%1 returned false").arg(QString::fromLatin1(symbol)));

    // Returning true is not enough: the function may have registered other classes but not the one
    // its Info.plist names.
    const auto principalClass = registry.classNamed(principal);
    if (!principalClass)
        return finish(false, LoadFailure::PrincipalClassMissing,
            QStringLiteral("the principal class %1 was not registered").arg(principal));
    // A registration function that ignores a refused duplicate must not pass another bundle's
    // class off as its own.
    const auto owner = principalClass->bundle();
    // If A.bundle and B.bundle both name Foo and A loads first, B's Foo is refused and the lookup
    // yields A's descriptor. Its owner's path differs from B's key, so B fails and its other
    // classes are rolled back. Paths are compared because two Bundle objects may stand for one
    // folder.
    if (!owner || canonicalPathOf(*owner) != key)
        return finish(false, LoadFailure::PrincipalClassTaken,
            QStringLiteral("the principal class %1 belongs to %2")
                .arg(principal, owner ? owner->bundlePath() : QStringLiteral("the program")));
    return finish(true, LoadFailure::None, {});
}

std::vector<BundleLoadRecord> BundleLoader::loadBundlesInFolder(
    const QString &folder, const ClassCheck &check, const QString &extension)
{
    std::vector<BundleLoadRecord> records;
    const QDir dir(folder);
    // The empty name needs its own test because QDir takes it as the current directory, which
    // exists.
    if (folder.isEmpty() || !dir.exists()) {
        qCDebug(lcBundles).noquote() << "BundleLoader loadBundlesInFolder: no folder" << folder;
        return records;
    }
    // Plain files and hidden entries that match are listed too, so each gets a record with its
    // failure instead of vanishing silently.
    const QStringList names = dir.entryList(
        {QStringLiteral("*.") + extension}, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        BundleLoadRecord record;
        record.path = QDir::cleanPath(dir.absoluteFilePath(name));
        record.bundle = Bundle::bundleWithPath(record.path);
        QString reason;
        // load() writes the reason only when it fails, so after a success it is still empty for
        // the check below.
        record.ok = record.bundle->load(&reason);
        record.failure = record.bundle->loadFailure();
        record.principalClass = record.bundle->principalClassName();
        if (record.ok && check) {
            const auto principalClass = ClassRegistry::shared().classNamed(record.principalClass);
            // Turning the class down changes only the record: the bundle stays loaded and its
            // classes stay registered. A check that throws counts as a refusal, so the remaining
            // entries are still tried.
            try {
                reason = principalClass ? check(*principalClass) : QStringLiteral("principal class not found");
            } catch (const std::exception &exception) {
                reason = QStringLiteral("checking the principal class threw: %1")
                             .arg(QString::fromLocal8Bit(exception.what()));
            } catch (...) {
                reason = QStringLiteral("checking the principal class threw an exception");
            }
            record.ok = reason.isEmpty();
        }
        if (!record.ok) {
            record.reason = reason;
            qCWarning(lcBundles).noquote()
                << "BundleLoader loadBundlesInFolder: error loading bundle" << record.path << "-" << reason;
        }
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace qova
