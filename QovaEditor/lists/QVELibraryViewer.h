#pragma once

#include "QVEDragSource.h"
#include "QVEListsHost.h"
#include "QVEStoreTreeModel.h"

#include <QVETableCommands.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTreeView>
#include <functional>
#include <memory>
#include <optional>

class QAbstractItemModel;
class QMenu;
class QModelIndex;
class QVEMainObject;

/// One tree of the library window: the launchers by type, the actions by family and model, or
/// the contexts by type. Every row can be selected and a selection changes nothing elsewhere;
/// nothing can be dropped; drags carry the objects and always move. A double-click opens an
/// object's editor or opens and closes a group (with Ctrl, every group). The "used" mark of an
/// object in use opens the menu of the objects that use it. A deletion of two or more objects at
/// once leaves the first row selected.
///
/// The tree's model is made at connectViewer() (the library's first display) and then follows its
/// store for the rest of the run.
class QVELibraryViewer : public QObject, public TableCommandTarget, public QVEDragSource
{
    Q_OBJECT

public:
    enum class Kind { Launchers, Actions, Contexts };

    QVELibraryViewer(Kind kind, QVEListsHost host, QObject *parent = nullptr);
    ~QVELibraryViewer() override;

    Kind kind() const { return m_kind; }
    QTreeView *outline() const { return m_tree; }
    /// Null until connected.
    QAbstractItemModel *model() const { return m_model; }
    bool isConnected() const { return m_model != nullptr; }
    void connectViewer();

    /// The object of a row: an object row's, the universal context for the contexts' first
    /// group; nullopt for other group rows.
    std::optional<quint32> objectID(const QModelIndex &index) const;
    /// The objects of the selected rows, in row order, group rows skipped.
    QList<quint32> selectedIDs() const;
    /// The column of the "used" marks.
    int usedColumn() const { return 1; }

    /// The menu of the objects using the object whose mark is at that viewport point, with the
    /// point where it opens (just under the mark) in its "qovaMenuPoint" property; null when the
    /// point is not on the mark of an object in use.
    QMenu *usersMenuAt(const QPoint &viewportPoint);
    void doubleClicked(const QModelIndex &index);
    void expandAllItems();
    void hideAllItems();

    // TableCommandTarget
    bool isEnabled(TableCommand command, QAbstractItemView *table) override;
    void perform(TableCommand command, QAbstractItemView *table) override;
    QMenu *contextMenu(QContextMenuEvent *event, QAbstractItemView *table) override;
    qova::UndoManager *undoManager(QAbstractItemView *table) override;
    QString runTitle(QAbstractItemView *table) override;

    // QVEDragSource: the library lends its objects; drags always move.
    Qt::DropActions dragOperation() const override { return Qt::MoveAction; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QVEMainObject *> usersOf(quint32 id) const;
    bool isObjectRow(const QModelIndex &index) const;
    void selectFirstRow();

    Kind m_kind;
    QVEListsHost m_host;
    // The tab widget owns the tree once it is shown there, and may delete it first.
    QPointer<QTreeView> m_tree;
    QPointer<QWidget> m_viewport;
    QVEStoreTreeModel *m_model = nullptr;
};
