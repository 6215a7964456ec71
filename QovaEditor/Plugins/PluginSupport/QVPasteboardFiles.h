#pragma once

#include <QVAction.h>

#include <QMimeData>
#include <QStringList>
#include <QUrl>

/// What the families read of a pasteboard or a drop: its text, and its files as local paths in
/// the order they were given (other addresses are left out).
namespace QVPasteboardFiles {

inline bool hasString(const QMimeData *pasteboard)
{
    return pasteboard && pasteboard->hasText() && !pasteboard->hasUrls();
}

inline QStringList files(const QMimeData *pasteboard)
{
    QStringList paths;
    if (!pasteboard || !pasteboard->hasUrls())
        return paths;
    for (const QUrl &url : pasteboard->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

inline bool hasFiles(const QMimeData *pasteboard)
{
    return !files(pasteboard).isEmpty();
}

/// Whether the pasteboard names files and each leads to a text file.
inline bool hasOnlyTextFiles(const QMimeData *pasteboard)
{
    const QStringList paths = files(pasteboard);
    if (paths.isEmpty())
        return false;
    const auto host = QVAction::host();
    for (const QString &path : paths) {
        if (!host->isTextFileAtPath(host->targetPath(path)))
            return false;
    }
    return true;
}

/// The formats the families name in pasteboardTypes().
inline QString stringType()
{
    return QStringLiteral("text/plain");
}
inline QString filesType()
{
    return QStringLiteral("text/uri-list");
}

} // namespace QVPasteboardFiles
