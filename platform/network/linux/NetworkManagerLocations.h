#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace qova {

/// Network locations as NetworkManager keeps them: a location is a connection profile, known to
/// the user by its name ("connection.id"). Making one current asks NetworkManager to activate
/// it over the system bus; NetworkManager asks polkit whether this user may, so nothing here
/// runs with other rights. Any thread may call; each call is a few blocking bus requests.
class NetworkManagerLocations
{
public:
    /// The bus address (see SystemBus): empty for the system bus.
    explicit NetworkManagerLocations(QString busAddress = {});

    /// The names of all profiles in NetworkManager's order; nullopt, with the reason, when
    /// NetworkManager cannot be asked. A profile whose settings cannot be read is left out.
    std::optional<QStringList> configNames(QString *error = nullptr) const;
    /// The name of the profile of the primary active connection (else of the first active
    /// one); empty when none is active or it cannot be read.
    QString activeConfigName() const;
    /// Activates the first profile whose name equals the name exactly; false with the reason
    /// when there is none or NetworkManager refuses.
    bool activate(const QString &name, QString *error = nullptr) const;

private:
    struct Profile
    {
        QString path;
        QString name;
    };
    std::optional<QList<Profile>> profiles(QString *error) const;

    QString m_busAddress;
};

} // namespace qova
