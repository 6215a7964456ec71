/*
 * Finds desktop applications, opens documents with them through GIO, and reads the desktop's list
 * of recent documents. The open methods differ in how they choose an application, then share
 * launch(). An Application carries only strings, so its id is looked up again when it is used.
 * Failures come back as false or an empty optional, with the reason in error where the method
 * takes one.
 */
#include "DesktopDocuments.h"

#include "WorkspaceLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>

// GLib names a member "signals"; the project builds with QT_NO_KEYWORDS, so no clash.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace qova {

namespace {

// Takes over one reference and releases it at the end of the scope. Copying is disabled because
// two holders would release the same reference twice.
template<typename T>
struct GObjectRef
{
    T *p = nullptr;
    explicit GObjectRef(T *object = nullptr)
        : p(object)
    {
    }
    ~GObjectRef()
    {
        if (p)
            g_object_unref(p);
    }
    GObjectRef(const GObjectRef &) = delete;
    GObjectRef &operator=(const GObjectRef &) = delete;
    T *get() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Takes ownership of the error and frees it, so the caller must not use it afterwards. Null gives
// a generic text.
QString takeMessage(GError *error)
{
    const QString message = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
    if (error)
        g_error_free(error);
    return message;
}

// The caller owns the returned entry, which is null when none can be loaded. An absolute path is
// read as a file; anything else is looked up as a desktop id.
GDesktopAppInfo *desktopEntry(const QString &idOrPath)
{
    if (QFileInfo(idOrPath).isAbsolute())
        return g_desktop_app_info_new_from_filename(QFile::encodeName(idOrPath).constData());
    return g_desktop_app_info_new(idOrPath.toUtf8().constData());
}

bool launch(GAppInfo *app, const QString &path, QString *error)
{
    GObjectRef<GFile> file(g_file_new_for_path(QFile::encodeName(path).constData()));
    // A one-element list on the stack, so there is no list to free; file keeps its element alive
    // during the launch.
    GList files {file.get(), nullptr, nullptr};
    GError *gerror = nullptr;
    // GIO splits the entry's command line into words and execs it directly: no shell.
    if (g_app_info_launch(app, &files, nullptr, &gerror))
        return true;
    const QString message = takeMessage(gerror);
    if (error)
        *error = message;
    return false;
}

} // namespace

// Tries the name as an id or path, then with ".desktop" added, and only then scans the installed
// applications. For "gedit" that means "gedit", "gedit.desktop", and last a display name or
// program called gedit. An exact id therefore wins over a matching title.
std::optional<DesktopDocuments::Application> DesktopDocuments::applicationNamed(const QString &name)
{
    if (name.isEmpty())
        return std::nullopt;
    QStringList ids {name};
    if (!name.endsWith(QLatin1String(".desktop")))
        ids.append(name + QLatin1String(".desktop"));
    for (const QString &id : std::as_const(ids)) {
        GObjectRef<GDesktopAppInfo> entry(desktopEntry(id));
        if (entry)
            return Application {id, QString::fromUtf8(g_app_info_get_name(G_APP_INFO(entry.get())))};
    }
    GList *all = g_app_info_get_all();
    std::optional<Application> found;
    for (GList *it = all; it && !found; it = it->next) {
        GAppInfo *app = G_APP_INFO(it->data);
        // Entries that ask to be hidden from menus are left out of the scan, though the id lookup
        // above can still find them.
        if (!g_app_info_should_show(app))
            continue;
        const QString appName = QString::fromUtf8(g_app_info_get_name(app));
        const char *executable = g_app_info_get_executable(app);
        // Only the file name counts, so "/usr/bin/gedit" matches "gedit". This comparison is
        // case-sensitive, unlike the one for display names.
        const QString program = executable ? QFileInfo(QString::fromUtf8(executable)).fileName() : QString();
        if (appName.compare(name, Qt::CaseInsensitive) == 0 || program == name) {
            const char *id = g_app_info_get_id(app);
            // An entry without an id cannot be loaded again by openWithApplication(), so the scan
            // goes on.
            if (id)
                found = Application {QString::fromUtf8(id), appName};
        }
    }
    // Frees the list and each application in it, including those after an early match; found holds
    // copies of the strings.
    g_list_free_full(all, g_object_unref);
    return found;
}

bool DesktopDocuments::openWithDefaultApplication(const QString &path, QString *error)
{
    GObjectRef<GFile> file(g_file_new_for_path(QFile::encodeName(path).constData()));
    GError *gerror = nullptr;
    // On failure the query fills gerror, which takeMessage() then reads and frees.
    GObjectRef<GAppInfo> app(g_file_query_default_handler(file.get(), nullptr, &gerror));
    if (!app) {
        const QString message = takeMessage(gerror);
        if (error)
            *error = message;
        return false;
    }
    return launch(app.get(), path, error);
}

bool DesktopDocuments::openAsText(const QString &path, QString *error)
{
    GObjectRef<GFile> file(g_file_new_for_path(QFile::encodeName(path).constData()));
    // The query's error is not requested, because a missing handler is not yet a failure: the
    // text/plain default comes next. The file's own handler has priority even when it is not a
    // text editor.
    GAppInfo *handler = g_file_query_default_handler(file.get(), nullptr, nullptr);
    if (!handler)
        handler = g_app_info_get_default_for_type("text/plain", FALSE);
    GObjectRef<GAppInfo> app(handler);
    if (!app) {
        if (error)
            *error = QStringLiteral("no application opens text files");
        return false;
    }
    // A handler gets the file as a document: nothing here runs the file itself.
    return launch(app.get(), path, error);
}

bool DesktopDocuments::openWithApplication(const QString &path, const Application &application, QString *error)
{
    // The entry may have been removed since applicationNamed() found it, so loading can fail here.
    GObjectRef<GDesktopAppInfo> entry(desktopEntry(application.id));
    if (!entry) {
        if (error)
            *error = QStringLiteral("the desktop entry %1 cannot be read").arg(application.id);
        return false;
    }
    return launch(G_APP_INFO(entry.get()), path, error);
}

std::optional<QList<DesktopDocuments::RecentDocument>> DesktopDocuments::recentDocuments(
    const QString &file, QString *error)
{
    // An empty argument selects the desktop's own list in the user's data directory.
    const QString path = file.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/recently-used.xbel")
        : file;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1 cannot be read: %2").arg(path, in.errorString());
        return std::nullopt;
    }
    struct Entry
    {
        RecentDocument document;
        QDateTime when;
        qsizetype order;
    };
    QList<Entry> entries;
    QXmlStreamReader xml(&in);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("bookmark"))
            continue;
        Entry entry;
        entry.order = entries.size();
        entry.document.uri = xml.attributes().value(QLatin1String("href")).toString();
        // The most recent of the times the list keeps for the entry.
        for (const char *attribute : {"added", "modified", "visited"}) {
            // A missing or malformed attribute gives an invalid date and is passed over. With
            // "added" at 10:00 and "visited" at 12:00, the entry keeps 12:00.
            const QDateTime t
                = QDateTime::fromString(xml.attributes().value(QLatin1String(attribute)).toString(), Qt::ISODateWithMs);
            if (t.isValid() && (!entry.when.isValid() || t > entry.when))
                entry.when = t;
        }
        // The bookmark's own elements: its title, and information that is skipped.
        while (xml.readNextStartElement()) {
            // Each branch must consume its child element to the end; otherwise the loop would step
            // into nested elements and lose the bookmark's own level.
            if (xml.name() == QLatin1String("title"))
                entry.document.displayName = xml.readElementText();
            else
                xml.skipCurrentElement();
        }
        const QUrl url(entry.document.uri, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile())
            entry.document.path = url.toLocalFile();
        // Without a title, the URL's file name is shown, or the raw text when the URL is invalid.
        if (entry.document.displayName.isEmpty())
            entry.document.displayName = url.isValid() ? url.fileName() : entry.document.uri;
        entries.append(entry);
    }
    // Damage anywhere discards the entries already read, so callers do not get a partial list.
    if (xml.hasError()) {
        if (error)
            *error = QStringLiteral("%1 is damaged: %2").arg(path, xml.errorString());
        return std::nullopt;
    }
    // Newest first; the stable sort keeps the file's order among entries with equal times.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.when > b.when; });
    QList<RecentDocument> documents;
    for (const Entry &entry : std::as_const(entries))
        documents.append(entry.document);
    return documents;
}

} // namespace qova
