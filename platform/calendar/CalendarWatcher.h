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
/// the root count too). Changes are found with inotify (through Qt's file watcher) and settled
/// for a moment before they are compared, so a file written in several steps is one change.
class CalendarWatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSettleMsec = 150;

    /// evolutionDir: the Evolution data folder (normally $XDG_DATA_HOME/evolution); vdirRoots:
    /// folders whose subfolders are calendars. Folders that do not exist yet are watched for.
    CalendarWatcher(QString evolutionDir, QStringList vdirRoots, QObject *parent = nullptr);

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
        QHash<QString, FileState> files;
    };
    QStringList roots() const;
    Snapshot scan(const Snapshot &previous, QStringList *watchDirs, QStringList *watchFiles) const;
    void rescan();
    void watch(const QStringList &dirs, const QStringList &files);

    QString m_evolutionDir;
    QStringList m_vdirRoots;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    Snapshot m_snapshot;
};

} // namespace qova
