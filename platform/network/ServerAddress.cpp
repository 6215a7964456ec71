#include "ServerAddress.h"

#include <QRegularExpression>

namespace qova {

QString ServerAddress::join(const QString &address, const QString &directory)
{
    if (directory.isEmpty())
        return address;
    const bool slashAtEnd = address.endsWith(QLatin1Char('/'));
    const bool slashAtStart = directory.startsWith(QLatin1Char('/'));
    if (slashAtEnd && slashAtStart)
        return address + directory.mid(1);
    if (slashAtEnd || slashAtStart)
        return address + directory;
    return address + QLatin1Char('/') + directory;
}

std::optional<QUrl> ServerAddress::parse(const QString &text, QString *reason)
{
    const auto fail = [reason](const QString &why) -> std::optional<QUrl> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    static const QRegularExpression strayPercent(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    if (text.contains(strayPercent))
        return fail(QStringLiteral("a \"%\" that begins no escape"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return fail(url.errorString());
    if (url.scheme().isEmpty())
        return fail(QStringLiteral("no scheme (such as smb:// or sftp://)"));
    if (url.host().isEmpty())
        return fail(QStringLiteral("no server"));
    return url;
}

QString ServerAddress::forDisplay(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty())
        return url.toDisplayString(QUrl::RemovePassword);
    // Not an address a parser takes: cut what lies between "user:" and "@" by hand.
    static const QRegularExpression userInfo(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://[^/@:]*):[^/@]*@"));
    QString shown = text;
    shown.replace(userInfo, QStringLiteral("\\1@"));
    return shown;
}

} // namespace qova
