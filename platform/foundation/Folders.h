#pragma once

#include <QString>

namespace qova {

/// Where each domain keeps its configuration, and the product's preferences folder in it.
///
/// User domain: $XDG_CONFIG_HOME, or ~/.config when it is unset, empty or not absolute (as
/// the XDG base-directory rules ask). Local domain (all users of the computer): /etc/xdg,
/// unless the environment variable QOVA_LOCAL_DOMAIN_DIR names another absolute folder; tests
/// and packagers use it to move the all-users objects elsewhere.
///
/// The product's preferences folder of a domain is "<domain folder>/Qova": it holds
/// "Preferences.plist" and the object files. Paths are read from the environment at each call.
class Folders
{
public:
    enum class Domain { User, Local };
    enum class Create {
        LastComponent, ///< only the last component may be missing, as a plain mkdir
        WithParents ///< every missing folder on the way is made
    };

    static constexpr const char *kLocalDomainVariable = "QOVA_LOCAL_DOMAIN_DIR";
    static constexpr const char *kProductFolderName = "Qova";

    /// The user's home folder: $HOME, else the password database's entry, else "/".
    static QString homeFolder();
    /// The domain's configuration folder (no trailing slash).
    static QString domainFolder(Domain domain);
    /// "<domain folder>/Qova".
    static QString preferencesFolder(Domain domain);

    /// Makes the folder when it is missing. True when it exists as a folder afterwards (also
    /// when it was there already); false with a reason in error otherwise, e.g. when a file
    /// stands in its place or a parent is missing with Create::LastComponent.
    static bool createFolder(const QString &path, Create how, QString *error = nullptr);
};

} // namespace qova
