/*
 * Builds a push button whose menu shows one application on top, then its enclosing folders, the
 * running and recent applications, and an item for choosing another. Fixed headings and
 * separators, created once, act as anchors: the changing items are inserted before them and
 * removed again on each refill. Setting a name resolves it to an executable, titles the button and
 * refills the application lists. The first item's text is shared state, since both the application
 * lists and the folder list use it to leave out what is already shown. Choosing an item only emits
 * a signal; the shown application stays until its name is set again.
 */
#include "ApplicationMenuButton.h"

#include "QVEPathPullDown.h"

#include <DesktopApplications.h>
#include <FileIcons.h>
#include <QVHostServices.h>

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QPixmap>
#include <QStandardPaths>
#include <QStyle>

namespace {

QStringList runningPaths()
{
    return QVHostServices::current()->launchedAppPathArray();
}

QStringList recentPaths()
{
    return QVHostServices::current()->recentAppPathArray();
}

QIcon genericIcon()
{
    return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
}

} // namespace

ApplicationMenuButton::ApplicationMenuButton(QWidget *parent)
    : QPushButton(parent)
    , m_menu(new QMenu(this))
{
    setAccessibleName(tr("Application"));
    setStyleSheet(QStringLiteral("text-align: left; padding: 3px 8px"));
    // Has no text until setApplicationName runs. It is disabled, like the two headings, so it can
    // be read but not chosen.
    m_firstItem = m_menu->addAction(QString());
    m_firstItem->setEnabled(false);
    m_firstSeparator = m_menu->addSeparator();
    m_launchedItem = m_menu->addAction(tr("Running Applications"));
    m_launchedItem->setEnabled(false);
    m_recentItem = m_menu->addAction(tr("Recent Applications"));
    m_recentItem->setEnabled(false);
    m_otherSeparator = m_menu->addSeparator();
    m_otherItem = m_menu->addAction(tr("Other…"));
    connect(m_otherItem, &QAction::triggered, this, &ApplicationMenuButton::otherRequested);
    setMenu(m_menu);
}

// Shows nothing anew by itself: the lookups are used from the next setApplicationName or
// fillLaunchedRecentApp on, so set them first.
void ApplicationMenuButton::setLookups(PathForName pathForName, IconForPath iconForPath)
{
    m_pathForName = std::move(pathForName);
    m_iconForPath = std::move(iconForPath);
}

QString ApplicationMenuButton::defaultPathForName(const QString &name)
{
    if (name.isEmpty())
        return {};
    // An absolute path is never searched for in PATH: a folder or a file without execute
    // permission gives an empty result.
    if (QFileInfo(name).isAbsolute()) {
        const QFileInfo info(name);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    // A name with a folder part is no application name.
    if (name.contains(u'/'))
        return {};
    return QStandardPaths::findExecutable(name);
}

QIcon ApplicationMenuButton::iconForExecutable(const QString &path, const IconForPath &iconForPath)
{
    if (path.isEmpty())
        return genericIcon();
    const DesktopApplications applications;
    if (const auto entry = applications.entryForExecutable(path)) {
        // The icon comes from the desktop file, not the executable; a null one falls through to
        // the executable's own image.
        const QIcon icon = qova::FileIcons::iconForPath(entry->desktopFile);
        if (!icon.isNull())
            return icon;
    }
    const QImage image
        = iconForPath ? iconForPath(path, 16) : QVHostServices::current()->iconImageForPathWithSize(path, 16);
    return image.isNull() ? genericIcon() : QIcon(QPixmap::fromImage(image));
}

void ApplicationMenuButton::setApplicationName(const QString &name)
{
    m_name = name;
    // May be empty when nothing is found; the stored name then serves as the title.
    m_path = m_pathForName ? m_pathForName(name) : defaultPathForName(name);
    QString title = name;
    QIcon icon = genericIcon();
    if (!m_path.isEmpty()) {
        title = DesktopApplications().displayNameForPath(m_path);
        icon = iconForExecutable(m_path, m_iconForPath);
    }
    m_firstItem->setText(title);
    m_firstItem->setIcon(icon);
    setText(title);
    setIcon(icon);
    // Must come after the first item's text is set, because the refill skips the application with
    // that title.
    fillLaunchedRecentApp();
}

QString ApplicationMenuButton::applicationTitle() const
{
    return m_firstItem->text();
}

void ApplicationMenuButton::fillLaunchedRecentApp()
{
    for (QAction *item : std::as_const(m_listed)) {
        m_menu->removeAction(item);
        // Deleted later, not at once: a handler of applicationChosen may set a new name while this
        // very item is still emitting its signal.
        item->deleteLater();
    }
    m_listed.clear();
    // Each application once, under the first heading that lists it, and not at all when it is
    // the one shown.
    const DesktopApplications applications;
    QStringList titles {m_firstItem->text()};
    auto addBefore = [&](QAction *before, const QStringList &paths) {
        for (const QString &path : paths) {
            const QString title = applications.displayNameForPath(path);
            // Compares titles, not paths: two executables with the same display name give one
            // item, the first met.
            if (title.isEmpty() || titles.contains(title))
                continue;
            titles << title;
            auto *item = new QAction(iconForExecutable(path, m_iconForPath), title, m_menu);
            item->setData(path);
            connect(item, &QAction::triggered, this, [this, path] { Q_EMIT applicationChosen(path); });
            m_menu->insertAction(before, item);
            m_listed << item;
        }
    };
    // Running ones go first, so an application in both lists appears only under the running
    // heading.
    addBefore(m_recentItem, runningPaths());
    addBefore(m_otherSeparator, recentPaths());
}

void ApplicationMenuButton::setEnclosingFolders(const QString &path)
{
    for (QAction *item : std::as_const(m_folders)) {
        m_menu->removeAction(item);
        item->deleteLater();
    }
    m_folders.clear();
    const QFileInfo info(path);
    // A symbolic link whose target is gone does not exist for QFileInfo, yet its folders are still
    // listed.
    if (path.isEmpty() || !(info.exists() || info.isSymLink()))
        return;
    // Reads the first item's title, so call this after setApplicationName; a later name change
    // leaves these folders as they are.
    for (const QVEPathPullDown::Folder &folder : QVEPathPullDown::enclosingFolders(path, {m_firstItem->text()})) {
        const QImage image = QVHostServices::current()->iconImageForPathWithSize(folder.path, 16);
        auto *item = new QAction(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)), folder.title, m_menu);
        item->setData(folder.path);
        connect(item, &QAction::triggered, this, [this, at = folder.path] { Q_EMIT folderChosen(at); });
        m_menu->insertAction(m_firstSeparator, item);
        m_folders << item;
    }
}

QStringList ApplicationMenuButton::folderTitles() const
{
    QStringList titles;
    for (const QAction *item : m_folders)
        titles << item->text();
    return titles;
}

QStringList ApplicationMenuButton::titlesBetween(QAction *from, QAction *to) const
{
    QStringList titles;
    const QList<QAction *> actions = m_menu->actions();
    // With no folders or applications listed, the running heading is at index 2 and the recent one
    // at 3, so the loop ends at once; two running applications would take 3 and 4.
    for (qsizetype i = actions.indexOf(from) + 1; i < actions.size() && actions.at(i) != to; ++i) {
        if (!actions.at(i)->isSeparator())
            titles << actions.at(i)->text();
    }
    return titles;
}

QStringList ApplicationMenuButton::launchedTitles() const
{
    return titlesBetween(m_launchedItem, m_recentItem);
}

QStringList ApplicationMenuButton::recentTitles() const
{
    return titlesBetween(m_recentItem, m_otherSeparator);
}

std::optional<QString> ApplicationMenuButton::chooseApplication(const QString &path)
{
    const std::optional<QString> chosen = QVHostServices::current()->getApplicationFromPath(path);
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    // The choice may be a desktop entry, so it is turned into its executable before it is
    // returned.
    const QString executable = DesktopApplications::executableForChosenPath(*chosen);
    if (executable.isEmpty())
        return std::nullopt;
    return executable;
}
