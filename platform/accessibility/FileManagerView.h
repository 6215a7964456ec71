#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcQovaAccessibility)

namespace qova {

/// What a file manager's window shows: its folder and the items selected in it, as absolute
/// paths in the view's order (empty when nothing is selected).
struct FileManagerView
{
    QString folder;
    QStringList selectedPaths;
};

/// Reading a file manager's window from what it publishes about itself. These read only texts
/// another program chose to show; nothing here trusts them further than naming a place on disk.
namespace FileManagerViewText {

/// The folder a text names when it is an absolute path, a "file:" URL or "~/..." of a folder
/// that exists; nothing otherwise.
std::optional<QString> folderFromText(const QString &text);
/// The folder a window title names: the whole title, or the part before or after one of the
/// separators that window titles put between a document and its application (" - ", " — ", " – ").
std::optional<QString> folderFromTitle(const QString &title);
/// The path of the item an entry of the view names in folder; nothing when the name is not one
/// entry of that folder (empty, ".", "..", or holding a "/"), so that a name can never lead out
/// of the folder.
std::optional<QString> itemPath(const QString &folder, const QString &name);

} // namespace FileManagerViewText

} // namespace qova
