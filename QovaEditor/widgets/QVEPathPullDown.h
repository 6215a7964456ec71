#pragma once

#include <QIcon>
#include <QPushButton>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;

/// The pull-down that shows a chosen file or folder: its title item (display name and 16 px
/// icon), then, while the item exists, one item per enclosing folder, nearest first, never the
/// root, each title made unique by trailing spaces, then the owner's items ("Choose…",
/// "Edit…"). A path that names nothing shows its last component with the unknown icon and no
/// folders.
class QVEPathPullDown : public QPushButton
{
    Q_OBJECT

public:
    explicit QVEPathPullDown(QWidget *parent = nullptr);

    /// The icon of an existing item at 16 px; by default the host's icons.
    using IconForPath = std::function<QIcon(const QString &path)>;
    void setIconForPath(IconForPath iconForPath) { m_iconForPath = std::move(iconForPath); }

    /// Adds one of the owner's items after the folders (a separator goes before the first).
    QAction *addOwnerItem(const QString &title);

    /// Shows that path. With withoutAppExtension, a title ending in ".app" loses it.
    void setPath(const QString &path, bool withoutAppExtension = false);
    QString path() const { return m_path; }
    QString title() const;
    /// The enclosing folders' titles, nearest first, and their paths.
    QStringList folderTitles() const;
    QStringList folderPaths() const;
    QMenu *pullDownMenu() const { return m_menu; }

    /// The folders that enclose an existing item at path, nearest first, never the root, each
    /// with its title, made unique among taken (and the titles before it) by trailing spaces.
    struct Folder
    {
        QString title;
        QString path;
    };
    static QList<Folder> enclosingFolders(const QString &path, QStringList taken);

Q_SIGNALS:
    /// An enclosing folder's item was chosen.
    void folderChosen(const QString &path);

private:
    QIcon iconFor(const QString &path) const;

    QMenu *m_menu;
    QAction *m_titleItem;
    QAction *m_ownerSeparator;
    QList<QAction *> m_folders;
    QString m_path;
    IconForPath m_iconForPath;
};
