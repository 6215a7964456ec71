#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace qova {

/// Opening documents the way the desktop does (its desktop entries and its choice of default
/// application for each type of file), and the desktop's list of recently used documents.
///
/// Applications are started from their desktop entries without a shell: the entry's command
/// line is split into words and the file names are passed as arguments of their own, so no
/// character of a file name can change what runs. Any thread may call.
class DesktopDocuments
{
public:
    /// An application the desktop knows from a desktop entry.
    struct Application
    {
        /// The entry's ID ("org.gnome.TextEditor.desktop"), or its path when it was named by path.
        QString id;
        /// Its name as the user sees it.
        QString name;
    };

    /// The application a user means by name: a desktop entry's path, a desktop entry ID (with
    /// or without ".desktop"), the entry's name (letter case ignored) or the file name of its
    /// program. Entries that are hidden or not meant for this desktop are left out of the names.
    static std::optional<Application> applicationNamed(const QString &name);

    /// Opens the file with the default application of its type; false and the reason when no
    /// application opens that type or it cannot be started.
    static bool openWithDefaultApplication(const QString &path, QString *error = nullptr);
    /// Opens the file to edit its text: with the default application of its type, else with
    /// text/plain's. The file itself is never started, even a desktop entry or a program.
    static bool openAsText(const QString &path, QString *error = nullptr);
    /// Opens the file with the application (an ID or path given by applicationNamed()).
    static bool openWithApplication(const QString &path, const Application &application, QString *error = nullptr);

    /// One entry of the desktop's recently used list.
    struct RecentDocument
    {
        /// The entry's title, else the file name of its address.
        QString displayName;
        /// The local file it names; empty when the address is not a local file or is malformed.
        QString path;
        /// The address as stored.
        QString uri;
    };
    /// The recently used list ($XDG_DATA_HOME/recently-used.xbel unless a file is given), most
    /// recently used first; nullopt, with the reason, when the file cannot be read or parsed.
    static std::optional<QList<RecentDocument>> recentDocuments(const QString &file = {}, QString *error = nullptr);
};

} // namespace qova
