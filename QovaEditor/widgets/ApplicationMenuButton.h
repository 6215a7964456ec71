#pragma once

#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QStringList>

#include <functional>
#include <optional>

class QAction;
class QMenu;

/// The pull-down that shows a chosen application and offers the running and the recently used
/// ones, each once, and "Other…" to choose any desktop entry or executable: in the launcher and
/// context editors and in the plug-ins' views. Applications are their executables; their stored
/// name is the executable's file name.
class ApplicationMenuButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ApplicationMenuButton(QWidget *parent = nullptr);

    /// How a stored name finds its executable, and an executable its icon. By default: an
    /// absolute path to an executable file, else the name looked up in PATH; the host's icons.
    /// The editor's windows give the editor's own services.
    using PathForName = std::function<QString(const QString &name)>;
    using IconForPath = std::function<QImage(const QString &path, int size)>;
    void setLookups(PathForName pathForName, IconForPath iconForPath);
    static QString defaultPathForName(const QString &name);

    /// Shows the application stored under that name: the desktop's name and icon when the
    /// executable is found, else the name as stored with the generic icon; then lists the
    /// running and recent applications again.
    void setApplicationName(const QString &name);
    QString applicationName() const { return m_name; }
    /// The executable of the shown application, empty when it is not found.
    QString applicationPath() const { return m_path; }
    /// The shown title (the first item's).
    QString applicationTitle() const;
    void fillLaunchedRecentApp();
    /// Lists the folders that enclose the application stored at path, nearest first, under the
    /// shown one (the launch view's pull-down); none for an empty or missing path.
    void setEnclosingFolders(const QString &path);
    QStringList folderTitles() const;

    /// The titles under the running and the recent headings, for tests and the GUI walk.
    QStringList launchedTitles() const;
    QStringList recentTitles() const;

    /// The host's application chooser ("Other…": a desktop entry or an executable), starting at
    /// path;
    /// the chosen application's executable, nullopt when cancelled or not an application.
    static std::optional<QString> chooseApplication(const QString &path);

    /// The icon of an application's executable at size: its desktop entry's, else the file's
    /// (through iconForPath, the host's when none is given), else the generic one.
    static QIcon iconForExecutable(const QString &path, const IconForPath &iconForPath = {});

Q_SIGNALS:
    /// A running or recent application was chosen (its executable).
    void applicationChosen(const QString &path);
    /// "Other…" was chosen.
    void otherRequested();
    /// An enclosing folder's item was chosen.
    void folderChosen(const QString &folder);

private:
    QStringList titlesBetween(QAction *from, QAction *to) const;

    QMenu *m_menu;
    QAction *m_firstItem;
    QAction *m_firstSeparator;
    QList<QAction *> m_folders;
    QAction *m_launchedItem;
    QAction *m_recentItem;
    QAction *m_otherSeparator;
    QAction *m_otherItem;
    QList<QAction *> m_listed;
    QString m_name;
    QString m_path;
    PathForName m_pathForName;
    IconForPath m_iconForPath;
};
