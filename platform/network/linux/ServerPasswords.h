#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace qova {

/// Passwords of file servers in the Secret Service (the desktop's keyring), kept as network
/// passwords of a server, protocol and user: those the file manager saved are found too.
/// Calls block until the service answers; any thread may call.
class ServerPasswords
{
public:
    /// The password saved for the server of the URL and the user; nullopt when none is saved,
    /// or the service cannot be reached (the reason in error, which never holds a password).
    static std::optional<QString> lookup(const QUrl &server, const QString &user, QString *error = nullptr);
    /// Saves the password for the server and the user in the default keyring.
    static bool store(const QUrl &server, const QString &user, const QString &password, QString *error = nullptr);
};

} // namespace qova
