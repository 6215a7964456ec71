/*
 * Finds a bundle's folder, its Info.plist values and its resources; bundleWithPath() keeps one
 * shared object per folder for the life of the process. Lookups build on each other: imageNamed()
 * and imageForResource() go through pathForResource(), localizedString() through stringTable(),
 * and the named values through info(). The cache mutex guards the bundle table and the main
 * bundle, and each bundle's m_mutex guards what it reads lazily. Neither is recursive and no
 * method here holds both, so a method must release its lock before calling another that takes the
 * same one.
 */
#include "Bundle.h"

#include "BundleLoader.h"
#include "PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>

namespace qova {

namespace {

QString cleanAbsolutePath(const QString &path)
{
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Resolves symbolic links so that two ways to one folder give one key. Qt answers an empty
// canonical path for a folder that does not exist, so the cleaned path stands in.
QString canonicalOrClean(const QString &cleanPath)
{
    if (cleanPath.isEmpty())
        return {};
    const QString canonical = QFileInfo(cleanPath).canonicalFilePath();
    return canonical.isEmpty() ? cleanPath : canonical;
}

struct BundleCache
{
    std::mutex mutex;
    QHash<QString, std::shared_ptr<Bundle>> bundles; // by canonical path
    std::shared_ptr<Bundle> mainBundle;
};

BundleCache &cache()
{
    static BundleCache instance;
    return instance;
}

QString runningExecutablePath()
{
    // Before a QCoreApplication exists (or without one) the kernel still knows.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace

// m_canonicalPath is computed from m_path, so m_path must stay declared before it.
Bundle::Bundle(const QString &path)
    : m_path(cleanAbsolutePath(path))
    , m_canonicalPath(canonicalOrClean(m_path))
{
}

Bundle::~Bundle() = default;

std::shared_ptr<Bundle> Bundle::bundleWithPath(const QString &path)
{
    const QString key = canonicalOrClean(cleanAbsolutePath(path));
    auto &c = cache();
    std::lock_guard lock(c.mutex);
    // The lock covers both lookup and creation, so two threads cannot make two objects for one
    // folder. The first caller's spelling stays: reached through a link first, the bundle keeps
    // the link's path as bundlePath().
    auto &slot = c.bundles[key];
    if (!slot)
        slot = std::make_shared<Bundle>(path);
    return slot;
}

QString Bundle::bundlePathForExecutable(const QString &executablePath)
{
    if (executablePath.isEmpty())
        return {};
    // By name only: the path need not exist.
    const QString macOS = QFileInfo(QDir::cleanPath(QFileInfo(executablePath).absoluteFilePath())).path();
    // Climbs one folder per step: /opt/Qova.app/Contents/MacOS/qova gives /opt/Qova.app. The .app
    // ending is not checked.
    if (QFileInfo(macOS).fileName() != QLatin1String("MacOS"))
        return {};
    const QString contents = QFileInfo(macOS).path();
    if (QFileInfo(contents).fileName() != QLatin1String("Contents"))
        return {};
    const QString bundle = QFileInfo(contents).path();
    if (bundle == QLatin1String("/"))
        return {};
    return bundle;
}

std::shared_ptr<Bundle> Bundle::mainBundle()
{
    {
        // This lock must end before bundleWithPath() below, which takes the same mutex and would
        // otherwise deadlock.
        auto &c = cache();
        std::lock_guard lock(c.mutex);
        if (c.mainBundle)
            return c.mainBundle;
    }
    const QString executable = runningExecutablePath();
    const QString path = bundlePathForExecutable(executable);
    std::shared_ptr<Bundle> bundle;
    if (path.isEmpty()) {
        qCWarning(lcBundles).noquote() << "Bundle mainBundle: the program" << executable
                                       << "does not lie in a bundle's Contents/MacOS; it has no resources";
        bundle = std::make_shared<Bundle>(QString());
    } else {
        bundle = bundleWithPath(path);
        std::lock_guard lock(bundle->m_mutex);
        bundle->m_runningExecutable = executable;
    }
    auto &c = cache();
    std::lock_guard lock(c.mutex);
    // Another thread may have set the main bundle meanwhile; its choice stays and this one is
    // dropped.
    if (!c.mainBundle)
        c.mainBundle = bundle;
    return c.mainBundle;
}

void Bundle::setMainBundlePath(const QString &path)
{
    // Looked up before locking, as bundleWithPath() takes the cache mutex itself. Null makes the
    // next mainBundle() search from the executable again.
    std::shared_ptr<Bundle> bundle = path.isEmpty() ? nullptr : bundleWithPath(path);
    auto &c = cache();
    std::lock_guard lock(c.mutex);
    c.mainBundle = bundle;
}

QStringList Bundle::localizationSearchOrder()
{
    QStringList order;
    auto add = [&order](const QString &name) {
        if (!name.isEmpty() && name != QLatin1String("C") && !order.contains(name))
            order.append(name);
    };
    // Qt lists the most specific tags first ("pt-Latn-BR", "pt-BR", "pt"); the bare language
    // comes after the last tag of its language, before the next language.
    const QStringList languages = QLocale().uiLanguages();
    for (qsizetype i = 0; i < languages.size(); ++i) {
        QString name = languages.at(i);
        name.replace(QLatin1Char('-'), QLatin1Char('_'));
        add(name);
        const QString language = name.section(QLatin1Char('_'), 0, 0);
        const QString next = i + 1 < languages.size() ? languages.at(i + 1).section(QLatin1Char('-'), 0, 0) : QString();
        // With pt-BR and de-DE the order becomes pt_BR, pt, de_DE, de, en. After the last tag next
        // is empty, so its language is added as well.
        if (next != language)
            add(language);
    }
    add(QStringLiteral("en"));
    return order;
}

QByteArray Bundle::registrationFunctionName(const QString &className)
{
    return QByteArrayLiteral("qova_register_") + className.toUtf8();
}

bool Bundle::isValid() const
{
    return !m_path.isEmpty() && QFileInfo(m_path).isDir();
}

// Reads Info.plist under the lock, once; a missing or damaged file is remembered too, so a later
// repair is not seen. The reference may be used after unlocking because m_info is not replaced
// once filled.
const Bundle::InfoState &Bundle::info() const
{
    std::lock_guard lock(m_mutex);
    if (!m_info) {
        InfoState state;
        if (!m_path.isEmpty()) {
            const QString file = contentsPath(QStringLiteral("Info.plist"));
            state.exists = QFileInfo(file).isFile();
            if (state.exists) {
                state.dictionary = PropertyList::readDictionaryFile(file, &state.ok, &state.error);
                if (!state.ok)
                    qCWarning(lcBundles).noquote() << "Bundle infoDictionary: damaged" << file << "-" << state.error;
            }
        }
        m_info = std::move(state);
    }
    return *m_info;
}

QVariantMap Bundle::infoDictionary() const
{
    return info().dictionary;
}

QVariant Bundle::objectForInfoDictionaryKey(const QString &key) const
{
    return info().dictionary.value(key);
}

namespace {
// Does not convert: a CFBundleVersion stored as the number 12 gives an empty string, not "12".
QString stringValue(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}
} // namespace

QString Bundle::bundleIdentifier() const
{
    return stringValue(objectForInfoDictionaryKey(QStringLiteral("CFBundleIdentifier")));
}

QString Bundle::principalClassName() const
{
    return stringValue(objectForInfoDictionaryKey(QStringLiteral("NSPrincipalClass")));
}

QString Bundle::version() const
{
    return stringValue(objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")));
}

// Takes no lock, which lets info() call it while holding m_mutex. The folder need not exist.
QString Bundle::contentsPath(const QString &folder) const
{
    if (m_path.isEmpty())
        return {};
    return m_path + QLatin1String("/Contents/") + folder;
}

QString Bundle::executablePath() const
{
    const QString name = stringValue(objectForInfoDictionaryKey(QStringLiteral("CFBundleExecutable")));
    // The name must be a plain file name so that the path stays directly in Contents/MacOS; "../x"
    // is passed over. Reading Info.plist above locks m_mutex, so the lock below comes after it.
    if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String("..")
        && name != QLatin1String("."))
        return contentsPath(QStringLiteral("MacOS/") + name);
    std::lock_guard lock(m_mutex);
    return m_runningExecutable;
}

QString Bundle::resourcePath() const
{
    return contentsPath(QStringLiteral("Resources"));
}

QString Bundle::frameworksPath() const
{
    return contentsPath(QStringLiteral("Frameworks"));
}

QString Bundle::builtInPlugInsPath() const
{
    return contentsPath(QStringLiteral("PlugIns"));
}

QString Bundle::pathForResource(const QString &name, const QString &type) const
{
    const QString resources = resourcePath();
    if (resources.isEmpty() || name.isEmpty())
        return {};
    const QString fileName = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    auto existing = [](const QString &candidate) {
        return QFileInfo(candidate).isFile();
    };
    const QString plain = resources + QLatin1Char('/') + fileName;
    if (existing(plain))
        return plain;
    // A file right in Resources wins over every localized one. For Logo.png and pt_BR the search
    // goes on with pt_BR.lproj/Logo.png, then pt.lproj, then en.lproj.
    for (const QString &language : localizationSearchOrder()) {
        const QString localized = resources + QLatin1Char('/') + language + QLatin1String(".lproj/") + fileName;
        if (existing(localized))
            return localized;
    }
    return {};
}

// Caches by keys such as "pt/Localizable" and releases the lock while reading the file. A table
// that is missing or unreadable is cached as empty, so it is not looked for on disk again.
QHash<QString, QString> Bundle::stringTable(const QString &language, const QString &table) const
{
    const QString cacheKey = language + QLatin1Char('/') + table;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_tables.constFind(cacheKey);
        if (it != m_tables.cend())
            return it.value();
    }
    QHash<QString, QString> strings;
    const QString resources = resourcePath();
    const QString file
        = resources + QLatin1Char('/') + language + QLatin1String(".lproj/") + table + QLatin1String(".plist");
    if (!resources.isEmpty() && QFileInfo(file).isFile()) {
        bool ok = false;
        QString error;
        const QVariantMap dictionary = PropertyList::readDictionaryFile(file, &ok, &error);
        if (!ok)
            qCWarning(lcBundles).noquote() << "Bundle localizedString: string table" << file << "unreadable -" << error;
        for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
            if (it.value().typeId() == QMetaType::QString)
                strings.insert(it.key(), it.value().toString());
            else
                qCWarning(lcBundles).noquote()
                    << "Bundle localizedString: key" << it.key() << "of" << file << "is not a string; ignored";
        }
    }
    std::lock_guard lock(m_mutex);
    // Another thread may have read it meanwhile: keep the first so every caller sees one table.
    auto it = m_tables.constFind(cacheKey);
    if (it == m_tables.cend())
        it = m_tables.insert(cacheKey, strings);
    return it.value();
}

QString Bundle::localizedString(const QString &key, const QString &defaultValue, const QString &table) const
{
    if (m_path.isEmpty() || key.isEmpty())
        return defaultValue;
    const QString tableName = table.isEmpty() ? QStringLiteral("Localizable") : table;
    for (const QString &language : localizationSearchOrder()) {
        // The fallback works per key, not per table: a key missing in pt_BR is still found in pt.
        // An empty text counts as found.
        const QHash<QString, QString> strings = stringTable(language, tableName);
        const auto it = strings.constFind(key);
        if (it != strings.cend())
            return it.value();
    }
    return defaultValue;
}

QImage Bundle::imageForResource(const QString &name, const QString &type) const
{
    const QString path = pathForResource(name, type);
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    QImage image = reader.read();
    // A missing image stays silent above; one that exists but cannot be read is logged.
    if (image.isNull())
        qCWarning(lcBundles).noquote() << "Bundle imageForResource: cannot read" << path << "-" << reader.errorString();
    return image;
}

QImage Bundle::imageNamed(const QString &name) const
{
    if (!pathForResource(name).isEmpty())
        return imageForResource(name, {});
    // The first ending with a file decides: if Logo.tiff exists but is damaged, Logo.png is not
    // tried. A localized Logo.tiff also comes before a plain Logo.png, since each ending goes
    // through all folders.
    for (const char *type : {"tiff", "tif", "png"}) {
        if (!pathForResource(name, QLatin1String(type)).isEmpty())
            return imageForResource(name, QLatin1String(type));
    }
    return {};
}

} // namespace qova
