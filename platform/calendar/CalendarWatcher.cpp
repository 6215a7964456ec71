/*
 * Turns file system notifications into at most three signals by comparing two snapshots of the
 * calendar folders. A notification only starts the settle timer; when it runs out, rescan() has
 * scan() read the folders again, hands the paths found to watch() and compares the result with
 * m_snapshot. scan() takes the previous snapshot to avoid parsing unchanged files, and changes no
 * member, so the constructor can use it for the first state without a signal. The digests from
 * CalendarItemDigest decide whether events or tasks changed, so a file saved again with the same
 * items stays silent.
 */
#include "CalendarWatcher.h"

#include "CalendarLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace qova {

namespace {

// One calendar file is read whole; anything larger is not a calendar of a person.
constexpr qint64 kMaxCalendarBytes = 64 * 1024 * 1024;

// Name files are cut at this size rather than refused, so a longer one is still searched up to
// here.
constexpr qint64 kMaxNameFileBytes = 64 * 1024;

// The nearest folder at or above path that exists, to see path appear; empty when none does.
QString nearestExistingFolder(const QString &path)
{
    QString folder = QDir::cleanPath(path);
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        // The root folder is its own parent, which ends the climb.
        if (parent == folder)
            return {};
        folder = parent;
    }
    return folder;
}

QByteArray readSmall(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(kMaxNameFileBytes);
}

// An Evolution source's display name when the source is a calendar or a task list, else nothing.
std::optional<QString> evolutionCalendarName(const QByteArray &source)
{
    QString section, name;
    bool calendar = false;
    // The whole source is read because the section that marks a calendar may come after the one
    // with the name.
    for (const QByteArray &rawLine : source.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            calendar |= section == QLatin1String("Calendar") || section == QLatin1String("Task List");
        } else if (section == QLatin1String("Data Source") && line.startsWith(QLatin1String("DisplayName="))) {
            // "DisplayName=" is 12 characters long, so "DisplayName=Work" gives "Work".
            name = line.mid(12);
        }
    }
    if (!calendar)
        return std::nullopt;
    // A calendar without a DisplayName gives an empty name, not nullopt, so its source still gets
    // watched.
    return name;
}

// Only the last suffix counts, in either case: "a.b.ICS" is taken, "a.ics.tmp" and ".a.ics" are
// not.
bool isItemFile(const QFileInfo &info)
{
    return info.isFile() && !info.fileName().startsWith(QLatin1Char('.'))
        && info.suffix().compare(QLatin1String("ics"), Qt::CaseInsensitive) == 0;
}

} // namespace

CalendarWatcher::CalendarWatcher(QString evolutionDir, QStringList vdirRoots, QString evolutionSources, QObject *parent)
    : QObject(parent)
    , m_evolutionDir(std::move(evolutionDir))
    , m_vdirRoots(std::move(vdirRoots))
    , m_evolutionSources(std::move(evolutionSources))
{
    for (const QString &root : std::as_const(m_vdirRoots)) {
        if (!root.isEmpty() && !QFileInfo(root).isDir())
            qCWarning(lcCalendar, "CalendarWatcher: the vdir folder %s does not exist; it is picked up once it does",
                qPrintable(root));
    }
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMsec);
    connect(&m_settle, &QTimer::timeout, this, &CalendarWatcher::rescan);
    // Each notification restarts the timer, so changes at 0, 100 and 200 ms lead to one rescan at
    // about 350 ms.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
    QStringList dirs, files;
    m_snapshot = scan({}, &dirs, &files);
    watch(dirs, files);
    qCInfo(lcCalendar, "CalendarWatcher: %lld calendars, %lld item files",
        static_cast<long long>(m_snapshot.calendars.size()), static_cast<long long>(m_snapshot.files.size()));
}

QStringList CalendarWatcher::calendars() const
{
    QStringList list(m_snapshot.calendars.cbegin(), m_snapshot.calendars.cend());
    list.sort();
    return list;
}

// Lists the roots whether or not they exist; scan() decides that at each call, which is how a
// folder created later gets picked up.
QStringList CalendarWatcher::roots() const
{
    QStringList roots;
    if (!m_evolutionDir.isEmpty()) {
        roots.append(m_evolutionDir + QStringLiteral("/calendar"));
        roots.append(m_evolutionDir + QStringLiteral("/tasks"));
    }
    for (const QString &root : m_vdirRoots) {
        if (!root.isEmpty())
            roots.append(QDir::cleanPath(root));
    }
    return roots;
}

// Builds the state on disk and fills the two lists with the paths to watch. They may hold a path
// more than once, for instance the nearest folder above two missing roots; watch() removes the
// duplicates.
CalendarWatcher::Snapshot CalendarWatcher::scan(
    const Snapshot &previous, QStringList *watchDirs, QStringList *watchFiles) const
{
    Snapshot snapshot;
    auto readItems = [&](const QString &folder) {
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo &info : entries) {
            if (!isItemFile(info))
                continue;
            const QString path = info.absoluteFilePath();
            watchFiles->append(path);
            FileState state;
            state.modified = info.lastModified();
            state.size = info.size();
            const auto old = previous.files.constFind(path);
            // Same time and size stand for same content, so the file is neither opened nor parsed
            // again.
            if (old != previous.files.cend() && old->modified == state.modified && old->size == state.size) {
                state.digest = old->digest;
            } else {
                QFile file(path);
                if (info.size() > kMaxCalendarBytes || !file.open(QIODevice::ReadOnly)) {
                    qCWarning(lcCalendar, "CalendarWatcher: cannot read %s", qPrintable(path));
                } else {
                    QString error;
                    state.digest = CalendarItemDigest::fromICalendar(file.readAll(), &error);
                    if (!error.isEmpty())
                        qCWarning(lcCalendar, "CalendarWatcher: %s: %s", qPrintable(path), qPrintable(error));
                }
            }
            // A file that could not be read or parsed is entered too, with empty digests, and so
            // counts as one without items.
            snapshot.files.insert(path, state);
        }
    };
    // Watches the nearest folder that exists, to see folder appear; whether folder exists.
    auto watchFolder = [&](const QString &folder) {
        const QString nearest = nearestExistingFolder(folder);
        if (!nearest.isEmpty())
            watchDirs->append(nearest);
        // With /d present but /d/evolution missing, asking for /d/evolution/tasks watches /d and
        // answers false.
        return nearest == QDir::cleanPath(folder);
    };
    if (!m_evolutionSources.isEmpty() && watchFolder(m_evolutionSources)) {
        const QFileInfoList sources = QDir(m_evolutionSources).entryInfoList({QStringLiteral("*.source")}, QDir::Files);
        for (const QFileInfo &source : sources) {
            if (const auto name = evolutionCalendarName(readSmall(source.absoluteFilePath()))) {
                snapshot.names.insert(source.absoluteFilePath(), *name);
                watchFiles->append(source.absoluteFilePath());
            }
        }
    }
    for (const QString &root : roots()) {
        QFileInfo rootInfo(root);
        if (!watchFolder(root))
            continue;
        watchDirs->append(rootInfo.absoluteFilePath());
        // Items right in the root are compared like others, but the root itself does not become a
        // calendar.
        readItems(rootInfo.absoluteFilePath());
        const QFileInfoList folders = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &folder : folders) {
            if (folder.fileName().startsWith(QLatin1Char('.')) || folder.fileName() == QLatin1String("trash"))
                continue;
            snapshot.calendars.insert(folder.absoluteFilePath());
            watchDirs->append(folder.absoluteFilePath());
            const QString nameFile = folder.absoluteFilePath() + QStringLiteral("/displayname");
            if (QFileInfo(nameFile).isFile()) {
                // Trimming drops the line break that often ends such a file, which would otherwise
                // become part of the name.
                snapshot.names.insert(folder.absoluteFilePath(), QString::fromUtf8(readSmall(nameFile)).trimmed());
                watchFiles->append(nameFile);
            }
            readItems(folder.absoluteFilePath());
        }
    }
    return snapshot;
}

void CalendarWatcher::watch(const QStringList &dirs, const QStringList &files)
{
    QStringList wanted = dirs + files;
    wanted.removeDuplicates();
    // Asks the watcher itself because Qt drops a file from its list once it is deleted or replaced
    // by a rename; the comparison then adds the new file at that path again.
    const QStringList watched = m_watcher.directories() + m_watcher.files();
    QStringList gone;
    for (const QString &path : watched) {
        if (!wanted.contains(path))
            gone.append(path);
    }
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    QStringList added;
    for (const QString &path : std::as_const(wanted)) {
        if (!watched.contains(path))
            added.append(path);
    }
    if (!added.isEmpty()) {
        const QStringList failed = m_watcher.addPaths(added);
        for (const QString &path : failed)
            qCWarning(lcCalendar, "CalendarWatcher: cannot watch %s", qPrintable(path));
    }
}

void CalendarWatcher::rescan()
{
    QStringList dirs, files;
    const Snapshot now = scan(m_snapshot, &dirs, &files);
    watch(dirs, files);
    const bool calendars = now.calendars != m_snapshot.calendars || now.names != m_snapshot.names;
    bool events = false, tasks = false;
    for (auto it = now.files.cbegin(); it != now.files.cend(); ++it) {
        // An unknown path gives a default state with empty digests. A new file holding one task
        // thus differs in tasks only and leaves events alone.
        const CalendarItemDigest old = m_snapshot.files.value(it.key()).digest;
        events |= old.events != it->digest.events;
        tasks |= old.tasks != it->digest.tasks;
    }
    for (auto it = m_snapshot.files.cbegin(); it != m_snapshot.files.cend(); ++it) {
        if (now.files.contains(it.key()))
            continue;
        events |= !it->digest.events.isEmpty();
        tasks |= !it->digest.tasks.isEmpty();
    }
    // Stored before the signals so that a slot calling calendars() gets the new state.
    m_snapshot = now;
    if (calendars)
        Q_EMIT calendarsChanged();
    if (tasks)
        Q_EMIT tasksChanged();
    if (events)
        Q_EMIT eventsChanged();
}

} // namespace qova
