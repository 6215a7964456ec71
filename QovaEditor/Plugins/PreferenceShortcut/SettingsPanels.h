#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/// The desktop's settings panels: the applications whose desktop entries put them in the
/// "Settings" category. Nothing here runs a panel.
class SettingsPanels
{
public:
    struct Panel
    {
        /// The desktop-file id ("org.gnome.Settings.desktop", "kde-foo.desktop" for a file in a
        /// subfolder "kde"): what an action stores.
        QString id;
        QString path;
        QString name;
        /// The entry's "Icon": a theme icon name or an absolute file.
        QString icon;
        /// The entry's "TryExec", empty when it has none.
        QString tryExec;
        bool operator==(const Panel &) const = default;
    };

    /// The applications folders in precedence order: $XDG_DATA_HOME's, then those of
    /// $XDG_DATA_DIRS (with their defaults when unset).
    static QStringList applicationFolders();

    /// Every settings panel of the folders (given in precedence order): one per desktop-file id,
    /// taken from the first folder that has the id. An id whose first entry is "Hidden", is no
    /// application or is not in the Settings category is no panel; "NoDisplay" entries stay (the
    /// desktop's own panels are hidden from menus that way). Sorted by name in literal order
    /// (upper-case before lower-case), then by id.
    static QList<Panel> scan(const QStringList &folders);

    /// Whether the panel can be opened here: its "TryExec", when it has one, is an executable
    /// file, found in the folders of `pathVariable` (the form of $PATH) unless absolute.
    static bool canOpen(const Panel &panel, const QString &pathVariable);

    /// The first panel with the id, or nullptr.
    static const Panel *panelWithId(const QList<Panel> &panels, const QString &id);
};
