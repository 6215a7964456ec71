#pragma once

#include "CalendarItems.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

namespace qova {

/// Watches the user's local calendar data and tells what changed: events, tasks, or the set of
/// calendars. Calendars are the folders of Evolution's data ("<data>/evolution/calendar/<id>"
/// and ".../tasks/<id>", each with its .ics file) and the collections of vdir roots (each
/// subfolder holding one .ics file per item, as CalDAV sync tools keep them; items right in
/// the root count too). A calendar's name is part of the set of calendars: Evolution keeps it in
/// its sources folder ("<config>/evolution/sources/<id>.source", DisplayName), a vdir
/// collection in its "displayname" file. Folders that do not exist yet are watched through the
/// nearest folder above them that does, and picked up when they appear. Changes are found with
/// inotify (through Qt's file watcher) and settled for a moment before they are compared, so a
/// file written in several steps is one change.
class CalendarWatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSettleMsec = 150;

    /// evolutionDir: the Evolution data folder (normally $XDG_DATA_HOME/evolution); vdirRoots:
    /// folders whose subfolders are calendars; evolutionSources: Evolution's sources folder
    /// (normally $XDG_CONFIG_HOME/evolution/sources), none when empty. Folders that do not exist
    /// yet are watched for; a vdir root that does not exist is logged.
    CalendarWatcher(
        QString evolutionDir, QStringList vdirRoots, QString evolutionSources = {}, QObject *parent = nullptr);

    /// The calendar folders now.
    QStringList calendars() const;

Q_SIGNALS:
    void calendarsChanged();
    void tasksChanged();
    void eventsChanged();

private:
    struct FileState
    {
        QDateTime modified;
        qint64 size = -1;
        CalendarItemDigest digest;
    };
    struct Snapshot
    {
        QSet<QString> calendars;
        // The calendars' names by their folder or Evolution source.
        QHash<QString, QString> names;
        QHash<QString, FileState> files;
    };
    QStringList roots() const;
    Snapshot scan(const Snapshot &previous, QStringList *watchDirs, QStringList *watchFiles) const;
    void rescan();
    void watch(const QStringList &dirs, const QStringList &files);

    QString m_evolutionDir;
    QStringList m_vdirRoots;
    QString m_evolutionSources;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    Snapshot m_snapshot;
};

} // namespace qova
