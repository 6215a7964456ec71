#pragma once

#include "QVEEditingFrame.h"
#include "QVETableCommands.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAbstractItemModel;
class QAction;
class QHBoxLayout;
class QIcon;
class QMenu;
class QMimeData;
class QPushButton;
class QTableView;
class QToolButton;
class QVAction;
class QVBoxLayout;
class QVEAuxRefList;
class QVEEditingList;
class StripedTableView;

namespace qova {
class NotificationCenter;
}

/// What the shortcut, menu and palette windows share besides the frame: the launchers and
/// contexts tables with their "+" menus and remove buttons, the guard that keeps the last
/// context, the store notices that keep both lists valid, their table commands, and the "+"
/// menu of new actions. Each window adds its own list (actions, items) with addList(), so that
/// remove buttons, drops, commands and the closing of the undo history treat all three alike.
class QVEListsWindow : public QVEEditingFrame, public TableCommandTarget
{
    Q_OBJECT
public:
    ~QVEListsWindow() override;

    QVEAuxRefList *launchersList() const { return m_launchers; }
    QVEAuxRefList *contextsList() const { return m_contexts; }
    QTableView *launchersTable() const { return m_launchersTable; }
    QTableView *contextsTable() const { return m_contextsTable; }
    QToolButton *addLauncherButton() const { return m_addLauncher; }
    QToolButton *addContextButton() const { return m_addContext; }
    /// The remove button under a table of the window; null for another table.
    QPushButton *removeButton(QTableView *table) const;

    /// Removes the selected contexts unless every context is selected (the last one stays:
    /// an alert, nothing removed).
    bool removeSelectedContexts();
    /// Opens the editing windows of the selected rows' objects.
    virtual void editSelected(QTableView *table);
    void newLauncherFromTemplate(const QVariantMap &launcher);
    void newContextOfType(int type);

    // ---- TableCommandTarget: the launchers and contexts tables ----
    bool isEnabled(TableCommand command, QAbstractItemView *table) override;
    void perform(TableCommand command, QAbstractItemView *table) override;
    QMenu *contextMenu(QContextMenuEvent *event, QAbstractItemView *table) override;
    qova::UndoManager *undoManager(QAbstractItemView *table) override;

    /// Whether the data holds launcher or context references or objects.
    static bool canPasteReferences(const QMimeData *data);
    /// Pastes launchers (references first, then objects), else contexts likewise; false when
    /// nothing was added.
    bool pasteReferences(const QMimeData *data);

    /// A new action of the model in the actions store (its own undo step); null when the model's
    /// class is not there or the store refused it.
    static std::shared_ptr<QVAction> newActionWithModel(const QVariantMap &model);
    /// Fills a "+" menu of new actions: "New..." over the families that have models, each a
    /// disabled heading over its models (chosen calls made), then "Show Library".
    static void fillActionsMenu(
        QMenu *menu, QObject *receiver, const std::function<void(const QVariantMap &model)> &made);

protected:
    /// lastContextKey: the alert's message when the last context would go.
    QVEListsWindow(const QVEEditingKind &kind, const QString &lastContextKey, const QString &lastContextFallback);

    /// The IDs of the rows' objects (rows whose object is gone are left out).
    static QList<quint32> idsOf(const QVEAuxRefList *list, const QList<int> &rows);

    // ---- Building the window ----

    static StripedTableView *makeTable(QWidget *parent, const QString &name, QAbstractItemModel *model);
    static QToolButton *makeAddButton(QWidget *parent, const QString &name);
    static QPushButton *makeRemoveButton(QWidget *parent, const QString &name);
    /// The text with its key letter marked (Alt+letter): the letter's first place, else the first one.
    static QString withLetter(const QString &text, QChar letter);
    static QAction *heading(QMenu *menu, const QString &title, const QIcon &icon);
    static QAction *heading(QMenu *menu, const QString &title);
    /// "Show Library" at the end of a "+" menu: the library on that tab.
    static QAction *showLibraryItem(QMenu *menu, int tab);
    /// A titled table with its "+" and remove buttons under it.
    static QVBoxLayout *tableBox(
        QWidget *content, const QString &title, QTableView *table, QToolButton *add, QPushButton *remove);
    /// The launchers and contexts side by side.
    QHBoxLayout *launchersAndContextsBox(QWidget *content) const;
    /// Ties a list of the window to its table and remove button: selection after steps, the
    /// remove button, drops raising the window, table commands. The launchers and contexts are
    /// added by the constructor.
    void addList(QVEEditingList *list, QTableView *table, QPushButton *remove);
    /// The list a table of the window shows; null for another table.
    QVEEditingList *listOf(const QAbstractItemView *table) const;
    /// The list of references a table shows (the launchers, the contexts, a subclass's own):
    /// cut, copy, paste, clear, edit and activate work alike on each. Null for another table.
    virtual QVEAuxRefList *auxListOf(const QAbstractItemView *table) const;

    // ---- Display, notices, closing ----
    /// The two lists' working copies on the edited object's undo manager.
    void setLauncherAndContextReferences(
        qova::UndoManager *undoManager, const QVariantList &launchers, const QVariantList &contexts);
    /// Registers the launcher and context notices and then observeOwnStores(); once.
    void observeStores();
    virtual void observeOwnStores(qova::NotificationCenter &center) { Q_UNUSED(center); }
    void stopObserving();
    /// The launchers and contexts "+" menus.
    void buildAddMenus();
    void updateRemoveButtons();
    /// Stale rows of the list leave as one undoable step; names and icons redrawn.
    void updateList(QVEEditingList *list);
    /// A substitution notice ("what", "with") on an object list; answers the rows touched.
    QList<int> substitute(QVEAuxRefList *list, const QVariantMap &userInfo);
    /// Drops every list's steps from the undo history (the window closes).
    void dropListsUndoSteps();
    /// The commands a table's context menu offers, in order (the launchers' and contexts' by
    /// default).
    virtual QList<std::pair<TableCommand, QString>> contextMenuCommands(QAbstractItemView *table) const;

private:
    struct ListEntry
    {
        QVEEditingList *list;
        QTableView *table;
        QPushButton *remove;
    };

    QString m_lastContextKey;
    QString m_lastContextFallback;
    QVEAuxRefList *m_launchers = nullptr;
    QVEAuxRefList *m_contexts = nullptr;
    QTableView *m_launchersTable = nullptr;
    QTableView *m_contextsTable = nullptr;
    QToolButton *m_addLauncher = nullptr;
    QToolButton *m_addContext = nullptr;
    QPushButton *m_removeLauncher = nullptr;
    QPushButton *m_removeContext = nullptr;
    std::vector<ListEntry> m_lists;
    bool m_observing = false;
};
