#pragma once

#include <QStringList>

#include <memory>

namespace qova {
class CalendarWatcher;
class NotificationCenter;
} // namespace qova

/// The engine's calendar store: watches the user's local calendars and posts
/// "CalCalendarsChangedExternallyNotification", "CalTasksChangedExternallyNotification" and
/// "CalEventsChangedExternallyNotification" when they change.
///
/// The calendars are Evolution's data under $XDG_DATA_HOME/evolution (their names in
/// $XDG_CONFIG_HOME/evolution/sources) and the vdir folders of
/// the engine's setting "calendarVdirFolders" (a list of folders, or one text of folders
/// separated by commas).
class QVCalendarEvents
{
public:
    static constexpr const char *kCalendarsChanged = "CalCalendarsChangedExternallyNotification";
    static constexpr const char *kTasksChanged = "CalTasksChangedExternallyNotification";
    static constexpr const char *kEventsChanged = "CalEventsChangedExternallyNotification";
    static constexpr const char *kVdirFoldersKey = "calendarVdirFolders";

    QVCalendarEvents(const QString &evolutionDir, const QStringList &vdirFolders, const QString &evolutionSources = {},
        qova::NotificationCenter *center = nullptr);
    ~QVCalendarEvents();

    /// Starts watching the user's calendars for the engine's launchers.
    static void installInEngine();
    /// The vdir folders the setting lists.
    static QStringList vdirFoldersSetting();

private:
    std::unique_ptr<qova::CalendarWatcher> m_watcher;
};
