#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace qova {

/// The address of a file server as a user writes it ("smb://host/share", "sftp://me@host/dir").
class ServerAddress
{
public:
    /// The address joined to a folder on the server with exactly one "/" between them; the
    /// folder is taken as it is written. An empty folder leaves the address as it is.
    static QString join(const QString &address, const QString &directory);
    /// The address as a URL: it must have a scheme and a server and be well-formed (a "%" must
    /// begin an escape of two hexadecimal digits). nullopt, with the reason, otherwise; the reason
    /// never quotes the address.
    static std::optional<QUrl> parse(const QString &text, QString *reason = nullptr);
    /// Any text that may hold addresses (an address, an error message quoting one) as it may be
    /// shown or logged: without the passwords of the addresses in it, also when they are no valid
    /// addresses. Every text of a network action that can hold an address passes through here.
    static QString forDisplay(const QString &text);
};

} // namespace qova
