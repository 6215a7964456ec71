/*
 * Builds small iCalendar texts for the calendar tests and puts them on disk: components can be
 * joined, wrapped into one calendar and then saved.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace qova::test {

// The dates are fixed, so the same uid and summary give the same bytes and only a change of these
// arguments makes an event differ.
inline QByteArray vevent(const QString &uid, const QString &summary)
{
    return QStringLiteral("BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:20261217T080000Z\r\nDTSTART:20261218T090000Z\r\n"
                          "DTEND:20261218T100000Z\r\nSUMMARY:%2\r\nEND:VEVENT\r\n")
        .arg(uid, summary)
        .toUtf8();
}

inline QByteArray vtodo(const QString &uid, const QString &summary)
{
    return QStringLiteral("BEGIN:VTODO\r\nUID:%1\r\nDTSTAMP:20261217T080000Z\r\nSUMMARY:%2\r\nEND:VTODO\r\n")
        .arg(uid, summary)
        .toUtf8();
}

inline QByteArray vcalendar(const QByteArray &components)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Qova tests//EN\r\n" + components + "END:VCALENDAR\r\n";
}

// Writes the file whole, as sync tools do: a hidden temporary file renamed into place.
inline bool writeItem(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString temporary = QFileInfo(path).absolutePath() + "/." + QFileInfo(path).fileName() + ".tmp";
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    file.close();
    // QFile::rename does not replace an existing file, so the old one has to go first.
    QFile::remove(path);
    return QFile::rename(temporary, path);
}

} // namespace qova::test
