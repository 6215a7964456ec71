#pragma once

#include "FileManagerView.h"

#include <QString>

#include <optional>

namespace qova {

/// A file manager's window as its accessible tree on the desktop's accessibility bus (AT-SPI)
/// shows it: the application is found by the window's process, its window by the active state
/// or the title; the folder is the text of a location entry (or the title) that names an
/// existing folder; the file list is the view with a selection (a table, tree, list or icon
/// view) whose entries name the folder's items. Nothing is changed in the application.
class AtSpiFileManager
{
public:
    /// Blocking; any thread. nullopt, with the reason in error, when the session has no
    /// accessibility bus, the process publishes no window there, the window names no folder, or
    /// its file list cannot be read. Each question to the application may take timeoutMs.
    static std::optional<FileManagerView> viewOfWindow(
        qint64 pid, const QString &title, QString *error = nullptr, int timeoutMs = 3000);
};

} // namespace qova
