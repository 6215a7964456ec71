/*
 * Connects three signals of a calendar watcher to notifications in a notification centre, and
 * works out from the settings and the standard paths which folders to watch. installInEngine()
 * reads the folder setting once, builds the engine's instance and keeps it until the application
 * object is destroyed. After construction the object does no more than own the watcher: the signal
 * handlers hold the centre and a name, not the object.
 */
#include "QVCalendarEvents.h"

#include <CalendarWatcher.h>
#include <NotificationCenter.h>
#include <UserDefaults.h>

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcQVCalendar, "qova.engine.calendar")

QVCalendarEvents::QVCalendarEvents(const QString &evolutionDir, const QStringList &vdirFolders,
    const QString &evolutionSources, qova::NotificationCenter *center)
    : m_watcher(std::make_unique<qova::CalendarWatcher>(evolutionDir, vdirFolders, evolutionSources))
{
    if (!center)
        center = &qova::NotificationCenter::defaultCenter();
    // Makes the handler for one name. It captures the raw centre pointer, so the centre must
    // outlive the watcher.
    auto post = [center](const char *name) {
        return [center, name] {
            qCDebug(lcQVCalendar, "QVCalendarEvents: %s", name);
            center->post(QLatin1String(name));
        };
    };
    // The watcher is also the context object, so the connections end with it.
    QObject::connect(
        m_watcher.get(), &qova::CalendarWatcher::calendarsChanged, m_watcher.get(), post(kCalendarsChanged));
    QObject::connect(m_watcher.get(), &qova::CalendarWatcher::tasksChanged, m_watcher.get(), post(kTasksChanged));
    QObject::connect(m_watcher.get(), &qova::CalendarWatcher::eventsChanged, m_watcher.get(), post(kEventsChanged));
}

// Defined here because the header only declares CalendarWatcher, and the unique_ptr needs the full
// type to delete it.
QVCalendarEvents::~QVCalendarEvents() = default;

QStringList QVCalendarEvents::vdirFoldersSetting()
{
    const QVariant value = qova::UserDefaults::shared().objectForKey(QLatin1String(kVdirFoldersKey));
    QStringList folders;
    if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList)
        folders = value.toStringList();
    else if (value.typeId() == QMetaType::QString)
        folders = value.toString().split(QLatin1Char(','));
    else if (value.isValid())
        qCWarning(lcQVCalendar, "QVCalendarEvents: \"%s\" is not a list of folders; ignored", kVdirFoldersKey);
    QStringList result;
    // With the home folder at /home/u, "~/cal, /srv/team,,work" gives /home/u/cal and /srv/team:
    // mid(1) keeps the slash, the empty piece is dropped silently and "work" is dropped with a
    // warning. Whether a folder exists is not checked.
    for (QString folder : std::as_const(folders)) {
        folder = folder.trimmed();
        if (folder.startsWith(QLatin1String("~/")))
            folder = QDir::homePath() + folder.mid(1);
        if (QDir::isAbsolutePath(folder))
            result.append(folder);
        else if (!folder.isEmpty())
            qCWarning(
                lcQVCalendar, "QVCalendarEvents: vdir folder %s is not an absolute path; ignored", qPrintable(folder));
    }
    return result;
}

void QVCalendarEvents::installInEngine()
{
    // A post routine is a plain function pointer, so its lambda captures nothing and reaches this
    // static directly.
    static std::unique_ptr<QVCalendarEvents> events;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    events = std::make_unique<QVCalendarEvents>(
        data + QStringLiteral("/evolution"), vdirFoldersSetting(), config + QStringLiteral("/evolution/sources"));
    // The watches end while the application still has its event loop.
    qAddPostRoutine([] { events.reset(); });
}
