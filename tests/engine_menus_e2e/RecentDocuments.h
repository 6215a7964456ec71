#pragma once

// The desktop's lists a document action reads, in a test's folders: a recorder program as the
// only application and the default one for text (it appends its arguments to a file), and the
// list of recently used documents. The engine reads them with XDG_DATA_HOME at data/,
// XDG_CONFIG_HOME at config/ and XDG_DATA_DIRS at the system's folder only.
#include "support/TempDir.h"

#include <QFile>
#include <QStringList>
#include <QUrl>

namespace qova::test {

inline void writeRecorderForText(const TempDir &temp, const QString &recordFile)
{
    const QString recorder = temp.writeFile(QStringLiteral("bin/record"),
        QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\n").arg(recordFile).toUtf8());
    QFile::setPermissions(recorder, QFile::permissions(recorder) | QFile::ExeOwner);
    temp.writeFile(QStringLiteral("data/applications/qova-recorder.desktop"),
        QStringLiteral("[Desktop Entry]\nType=Application\nName=Qova Recorder\nExec=%1 %F\n").arg(recorder).toUtf8());
    temp.writeFile(
        QStringLiteral("config/mimeapps.list"), "[Default Applications]\ntext/plain=qova-recorder.desktop\n");
}

inline void writeRecentDocuments(const TempDir &temp, const QStringList &paths)
{
    QByteArray list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n";
    for (const QString &path : paths)
        list += "<bookmark href=\"" + QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8()
            + "\" added=\"2026-01-01T10:00:00Z\" modified=\"2026-01-01T10:00:00Z\" "
              "visited=\"2026-01-01T10:00:00Z\"><info><metadata owner=\"http://freedesktop.org\"/></info>"
              "</bookmark>\n";
    temp.writeFile(QStringLiteral("data/recently-used.xbel"), list + "</xbel>\n");
}

inline QMap<QString, QString> desktopListsEnvironment(const TempDir &temp)
{
    return {{QStringLiteral("XDG_DATA_HOME"), temp.path(QStringLiteral("data"))},
        {QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/share")}};
}

} // namespace qova::test
