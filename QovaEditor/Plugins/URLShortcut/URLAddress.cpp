/*
 * Checks addresses, shortens them for use in names and converts the line breaks of mail text; the
 * functions keep no state.
 */
#include "URLAddress.h"

#include <QUrl>

namespace URLAddress {

bool parses(const QString &address)
{
    if (address.isEmpty())
        return false;
    return QUrl(address, QUrl::StrictMode).isValid();
}

QString nameComponent(const QString &address)
{
    if (!parses(address))
        return address;
    QString text = QUrl(address, QUrl::StrictMode).toString(QUrl::FullyEncoded);
    while (text.size() > 1 && text.endsWith(u'/'))
        text.chop(1);
    const qsizetype slash = text.lastIndexOf(u'/');
    return slash < 0 ? text : text.mid(slash + 1);
}

QString storedMessage(const QString &shown)
{
    QString text = shown;
    text.replace(u'\n', u'\r');
    return text;
}

QString shownMessage(const QString &stored)
{
    // A file written elsewhere may hold CR LF: one line break, not two.
    QString text = stored;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace URLAddress
