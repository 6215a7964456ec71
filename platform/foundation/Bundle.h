#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <optional>

namespace qova {

/// A bundle: a folder holding Contents/Info.plist, Contents/Resources (resources, images, and
/// one "<language>.lproj" folder per language with its string tables) and, for a plug-in, a
/// shared object in Contents/MacOS. Programs are bundles too ("Qova.app"), with their shared
/// libraries in Contents/Frameworks and their plug-ins in Contents/PlugIns.
///
/// All const members may be called from any thread. Info.plist and string tables are read
/// once, on first use, and kept.
class Bundle : public std::enable_shared_from_this<Bundle>
{
public:
    /// Why a plug-in bundle did not load.
    enum class LoadFailure {
        None,
        NotABundle, ///< no folder at the path
        NoInfoPlist, ///< Contents/Info.plist is missing
        BadInfoPlist, ///< Info.plist damaged, not a dictionary, or without a usable
                      ///< NSPrincipalClass / CFBundleExecutable
        NoExecutable, ///< the shared object named by CFBundleExecutable is not in Contents/MacOS
        OpenFailed, ///< the dynamic loader refused the shared object (e.g. an undefined symbol)
        NoRegistrationFunction, ///< the shared object exports no qova_register_<PrincipalClass>
        RegistrationFailed, ///< the registration function returned false or threw
        PrincipalClassMissing, ///< after registration, no class of the principal class's name
        PrincipalClassTaken, ///< the principal class's name belongs to another bundle's class
    };

    /// A bundle object for the folder at path. Prefer bundleWithPath(), which gives one object
    /// per folder.
    explicit Bundle(const QString &path);
    ~Bundle();
    Bundle(const Bundle &) = delete;
    Bundle &operator=(const Bundle &) = delete;

    /// The one bundle object of the folder at path (relative paths are taken from the current
    /// folder). Never null; a path with no folder gives an object whose isValid() is false.
    static std::shared_ptr<Bundle> bundleWithPath(const QString &path);

    /// The running program's own bundle: the executable lies in "<X>.app/Contents/MacOS/", so
    /// the bundle is two folders up. A program that is not inside a bundle gets an invalid
    /// bundle (empty paths) and a log line. Never null.
    static std::shared_ptr<Bundle> mainBundle();
    /// Makes mainBundle() answer the bundle at path from now on (tests; an empty path goes back
    /// to finding it from the executable).
    static void setMainBundlePath(const QString &path);
    /// The bundle folder that holds an executable at executablePath, empty when it does not lie
    /// in a "Contents/MacOS" folder.
    static QString bundlePathForExecutable(const QString &executablePath);

    /// The string-table languages to search, best first: the user interface languages of the
    /// default locale (each as "pt_BR" then "pt"), then "en".
    static QStringList localizationSearchOrder();
    /// The name of the registration function a plug-in whose principal class is className
    /// exports: "qova_register_<className>".
    static QByteArray registrationFunctionName(const QString &className);

    /// Whether the bundle folder exists.
    bool isValid() const;
    /// The absolute, cleaned path of the bundle folder; empty for a bundle with no path.
    QString bundlePath() const { return m_path; }

    /// The contents of Contents/Info.plist; empty when it is missing or damaged.
    QVariantMap infoDictionary() const;
    QVariant objectForInfoDictionaryKey(const QString &key) const;
    /// "CFBundleIdentifier", "NSPrincipalClass" and "CFBundleVersion" when they are strings,
    /// else empty.
    QString bundleIdentifier() const;
    QString principalClassName() const;
    QString version() const;

    /// Contents/MacOS/<CFBundleExecutable>; for the main bundle without that key, the running
    /// executable. Empty when not known.
    QString executablePath() const;
    QString resourcePath() const;
    QString frameworksPath() const;
    QString builtInPlugInsPath() const;

    /// The file "<name>.<type>" (just name when type is empty) in Resources, else in the
    /// "<language>.lproj" folders in localizationSearchOrder(). Empty when none exists.
    QString pathForResource(const QString &name, const QString &type = {}) const;
    /// The text of key in the string table "<language>.lproj/<table>.plist", trying the
    /// languages in localizationSearchOrder(); defaultValue when no table has it.
    QString localizedString(const QString &key, const QString &defaultValue = {},
        const QString &table = QStringLiteral("Localizable")) const;
    /// The image resource of that name: the name as given, else with ".tiff", ".tif" or ".png".
    /// A null image when there is none or it cannot be read.
    QImage imageNamed(const QString &name) const;
    QImage imageForResource(const QString &name, const QString &type) const;

    /// Loads a plug-in bundle: reads Info.plist, opens Contents/MacOS/<CFBundleExecutable>, calls
    /// its registration function with ClassRegistry::shared() and checks that the principal
    /// class is then registered by this bundle. On failure: false, the reason in error, and
    /// whatever the bundle registered is taken back. Once the registration function has run,
    /// the outcome is final: loading the same folder again only repeats it. Plug-ins are never
    /// unloaded.
    bool load(QString *error = nullptr);
    bool isLoaded() const;
    /// Why the last load() failed; None when it succeeded or was never tried.
    LoadFailure loadFailure() const;

private:
    struct InfoState
    {
        QVariantMap dictionary;
        bool exists = false;
        bool ok = false;
        QString error;
    };
    const InfoState &info() const;
    QString contentsPath(const QString &folder) const;
    QHash<QString, QString> stringTable(const QString &language, const QString &table) const;
    bool failLoad(LoadFailure failure, const QString &reason, QString *error);

    const QString m_path;
    const QString m_canonicalPath;
    QString m_runningExecutable; // set for the main bundle only

    mutable std::mutex m_mutex;
    mutable std::optional<InfoState> m_info;
    mutable QHash<QString, QHash<QString, QString>> m_tables; // "<language>/<table>"
    LoadFailure m_loadFailure = LoadFailure::None;
};

} // namespace qova
