#pragma once

#include <QMimeData>
#include <QStringList>
#include <QUrl>

#include <optional>

/// The local files a pasteboard names, as dropped (links not resolved); nullopt when it names
/// none or names anything that is not a local file.
inline std::optional<QStringList> QVDroppedFiles(const QMimeData *pasteboard)
{
    if (!pasteboard || !pasteboard->hasUrls())
        return std::nullopt;
    QStringList files;
    for (const QUrl &url : pasteboard->urls()) {
        if (!url.isLocalFile())
            return std::nullopt;
        files << url.toLocalFile();
    }
    return files;
}
