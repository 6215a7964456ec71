#include "ServerAddress.h"

#include <QList>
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
    if (!url.isValid()) {
        // Qt's text goes on to quote the address and the parts it made of it, password included.
        QString why = url.errorString();
        const qsizetype source = why.indexOf(QLatin1String("; source was"));
        if (source >= 0)
            why.truncate(source);
        return fail(forDisplay(why));
    }
    if (url.scheme().isEmpty())
        return fail(QStringLiteral("no scheme (such as smb:// or sftp://)"));
    if (url.host().isEmpty())
        return fail(QStringLiteral("no server"));
    return url;
}

namespace {

// The user part of an address: "user:password" ends with an "@"; the user name holds no "/" and
// no white space (else the ":" is a port's or a message's, not a password's).
bool cutPassword(QStringView part, qsizetype *colon, qsizetype *at)
{
    *at = part.lastIndexOf(u'@');
    *colon = part.indexOf(u':');
    if (*at < 0 || *colon < 0 || *colon > *at)
        return false;
    for (const QChar c : part.left(*colon)) {
        if (c == u'/' || c.isSpace())
            return false;
    }
    return true;
}

} // namespace

QString ServerAddress::forDisplay(const QString &text)
{
    // Each "scheme://" in the text begins an address whose user part runs to the last "@" before
    // the next address: a password typed by hand may hold "@", "/" or ":", and a text that loses
    // a little more than the password is better than one that shows part of it.
    static const QRegularExpression schemeStart(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://"));
    QList<qsizetype> schemes;
    QList<qsizetype> authorities;
    for (auto it = schemeStart.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        schemes << match.capturedStart();
        authorities << match.capturedEnd();
    }
    qsizetype colon = 0;
    qsizetype at = 0;
    if (authorities.isEmpty()) {
        // "user:password@server/share" without a scheme, as a user may write it.
        for (const QChar c : text) {
            if (c.isSpace())
                return text;
        }
        if (!cutPassword(text, &colon, &at))
            return text;
        return text.left(colon) + text.mid(at);
    }
    QString shown;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < authorities.size(); ++i) {
        const qsizetype begin = authorities[i];
        const qsizetype end = i + 1 < schemes.size() ? schemes[i + 1] : text.size();
        if (!cutPassword(QStringView(text).mid(begin, end - begin), &colon, &at))
            continue;
        shown += QStringView(text).mid(copied, begin + colon - copied);
        copied = begin + at;
    }
    shown += QStringView(text).mid(copied);
    return shown;
}

} // namespace qova
