/*
 * Shows a path as a button whose menu lists the folders around it. Each setPath() call rebuilds
 * the folder items between a fixed, disabled title item and a separator, below which the owner's
 * own items stay untouched. Choosing a folder only emits folderChosen(); the shown path changes
 * when the owner calls setPath() again.
 */
#include "QVEPathPullDown.h"

#include <QVAction.h>
#include <QVHostServices.h>

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPixmap>

QVEPathPullDown::QVEPathPullDown(QWidget *parent)
    : QPushButton(parent)
    , m_menu(new QMenu(this))
{
    setStyleSheet(QStringLiteral("text-align: left; padding: 3px 8px"));
    m_titleItem = m_menu->addAction(QString());
    m_titleItem->setEnabled(false);
    m_ownerSeparator = m_menu->addSeparator();
    // Hidden until addOwnerItem() puts something below it; it still marks where folder items are
    // inserted.
    m_ownerSeparator->setVisible(false);
    setMenu(m_menu);
}

QAction *QVEPathPullDown::addOwnerItem(const QString &title)
{
    m_ownerSeparator->setVisible(true);
    return m_menu->addAction(title);
}

// The owner's m_iconForPath takes precedence over the host's 16-point icon; a null image gives an
// empty icon.
QIcon QVEPathPullDown::iconFor(const QString &path) const
{
    if (m_iconForPath)
        return m_iconForPath(path);
    const QImage image = QVAction::host()->iconImageForPathWithSize(path, 16);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

void QVEPathPullDown::setPath(const QString &path, bool withoutAppExtension)
{
    for (QAction *item : std::as_const(m_folders)) {
        m_menu->removeAction(item);
        // Deferred deletion, because a folderChosen() handler may call setPath() while this very
        // item is still emitting triggered().
        item->deleteLater();
    }
    m_folders.clear();
    m_path = path;

    const QFileInfo info(path);
    // exists() follows links, so isSymLink() keeps a dangling link counted as present.
    const bool exists = !path.isEmpty() && (info.exists() || info.isSymLink());
    QString title = path.isEmpty() ? QString() : info.fileName();
    // fileName() is empty for "/" or a trailing slash: "/a/b/" is then titled "/a/b".
    if (title.isEmpty() && !path.isEmpty())
        title = QDir::cleanPath(path);
    if (withoutAppExtension && title.endsWith(QLatin1String(".app"), Qt::CaseInsensitive))
        title.chop(4);
    const QIcon icon = exists ? iconFor(path) : QIcon(QPixmap::fromImage(QVAction::unknownIconWithSize(16)));
    m_titleItem->setText(title);
    m_titleItem->setIcon(icon);
    setText(title);
    setIcon(icon);
    if (!exists)
        return;

    for (const Folder &folder : enclosingFolders(path, {title})) {
        auto *item = new QAction(iconFor(folder.path), folder.title, m_menu);
        item->setData(folder.path);
        connect(item, &QAction::triggered, this, [this, path = folder.path] { Q_EMIT folderChosen(path); });
        // Inserting before the separator keeps the nearest folder on top.
        m_menu->insertAction(m_ownerSeparator, item);
        m_folders << item;
    }
}

// Walks up from the parent and stops before the root. Repeated names get trailing spaces to stay
// distinct: "/a/b/a/c" gives "a", "b", "a ".
QList<QVEPathPullDown::Folder> QVEPathPullDown::enclosingFolders(const QString &path, QStringList taken)
{
    QList<Folder> folders;
    QString folder = QFileInfo(QDir::cleanPath(path)).path();
    while (folder.size() > 1) {
        QString name = QFileInfo(folder).fileName();
        while (taken.contains(name))
            name += u' ';
        taken << name;
        folders.append({name, folder});
        folder = QFileInfo(folder).path();
    }
    return folders;
}

QString QVEPathPullDown::title() const
{
    return m_titleItem->text();
}

QStringList QVEPathPullDown::folderTitles() const
{
    QStringList titles;
    for (const QAction *item : m_folders)
        titles << item->text();
    return titles;
}

QStringList QVEPathPullDown::folderPaths() const
{
    QStringList paths;
    for (const QAction *item : m_folders)
        paths << item->data().toString();
    return paths;
}
