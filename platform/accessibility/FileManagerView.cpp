/*
 * Finds the folder that a piece of text or a window title names, and builds the path of an item in
 * a folder. folderFromTitle() runs the whole title and then its parts through folderFromText(),
 * which accepts only directories that exist on disk.
 */
#include "FileManagerView.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

Q_LOGGING_CATEGORY(lcQovaAccessibility, "qova.accessibility")

namespace qova::FileManagerViewText {

std::optional<QString> folderFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    QString path;
    if (trimmed.startsWith(QLatin1String("file:"))) {
        const QUrl url(trimmed);
        if (!url.isValid() || !url.isLocalFile())
            return std::nullopt;
        path = url.toLocalFile();
    } else if (trimmed.startsWith(QLatin1String("~/")) || trimmed == QLatin1String("~")) {
        // mid(1) drops only the tilde: with home /home/u, "~/Docs" becomes /home/u/Docs.
        path = QDir::homePath() + trimmed.mid(1);
    } else if (trimmed.startsWith(QLatin1Char('/'))) {
        path = trimmed;
    } else {
        return std::nullopt;
    }
    const QFileInfo info(path);
    if (!info.isDir())
        return std::nullopt;
    return QDir::cleanPath(info.absoluteFilePath());
}

std::optional<QString> folderFromTitle(const QString &title)
{
    if (auto whole = folderFromText(title))
        return whole;
    // Splits at the last separator first, so a folder name may contain one: "/srv/a - b - Files"
    // tries "/srv/a - b", then "b - Files".
    for (const QString &separator : {QStringLiteral(" - "), QStringLiteral(" \u2014 "), QStringLiteral(" \u2013 ")}) {
        const qsizetype first = title.indexOf(separator);
        const qsizetype last = title.lastIndexOf(separator);
        if (first < 0)
            continue;
        if (auto before = folderFromText(title.left(last)))
            return before;
        if (auto after = folderFromText(title.mid(first + separator.size())))
            return after;
    }
    return std::nullopt;
}

std::optional<QString> itemPath(const QString &folder, const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QChar(0)))
        return std::nullopt;
    // Avoids a double slash for the root: "/" and "a" give "/a". Whether the item exists is not
    // checked.
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace qova::FileManagerViewText
