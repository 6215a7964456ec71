#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <vector>

class QMimeData;
class QVEMainObject;
class QVEStore;

/// How one column of a list shows: its title and whether it is an image alone (centred, no
/// text). The order is the store's listColumns().
struct QVEListColumnView
{
    QString identifier;
    QString titleKey;
    QString titleDefault;
    bool imageOnly = false;
    int width = 160;
};

/// What makes the shortcuts, menus and palettes lists differ: their store, columns, commands and
/// drag types. One list viewer serves the three; each kind is a table of functions on its store.
struct QVEListKind
{
    /// The main window's tab: 1 shortcuts, 2 menus, 3 palettes.
    int identifier = 0;
    QString nameKey;
    QString nameDefault;
    QVEStore &(*store)() = nullptr;
    /// The store's update notification.
    QString updateNotification;
    std::vector<QVEListColumnView> columns;
    /// The run command's title ("Tester", "Previsualiser").
    QString runTitleKey;
    QString runTitleDefault;

    void (*edit)(const QList<quint32> &ids) = nullptr;
    void (*run)(const QList<quint32> &ids) = nullptr;
    void (*duplicate)(const QList<quint32> &ids) = nullptr;
    void (*exportObjects)(const QList<quint32> &ids) = nullptr;
    /// Delete with (auxObjects) or without the objects only they use; asks when one is in use.
    void (*clear)(const QList<quint32> &ids, bool auxObjects) = nullptr;
    /// The copied objects for the clipboard; null: the kind is never copied.
    QMimeData *(*copy)(const QList<quint32> &ids) = nullptr;
    /// The clipboard formats paste takes.
    QStringList pasteTypes;
    void (*paste)(const QMimeData *clipboard) = nullptr;
    /// A new object, in the given contexts when there are some.
    void (*newObject)(const std::optional<QVariantList> &contexts) = nullptr;
    /// The objects that use one of the kind's objects; null: the list has no users column.
    QList<QVEMainObject *> (*users)(const QVEMainObject &object) = nullptr;
    /// The shortcuts list's items that make a menu or a palette of the selected shortcuts.
    bool makesMenusOfRows = false;

    // ---- Drag and drop ----
    /// The format of dragged rows and its key.
    QString dragType;
    QString dragKey;
    /// The formats of objects dropped between rows that make a new object: actions first, then
    /// (menus and palettes) shortcuts.
    QStringList objectTypes;
    void (*newFromActions)(const QVariantList &actions) = nullptr;
    void (*newFromShortcuts)(const QVariantList &shortcuts) = nullptr;

    static const QVEListKind &shortcuts();
    static const QVEListKind &menus();
    static const QVEListKind &palettes();

    QString name() const;
    int columnOf(const QString &identifier) const;
};
