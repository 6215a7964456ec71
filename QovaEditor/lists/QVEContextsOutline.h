#pragma once

#include "QVEContextsModel.h"
#include "QVEDragSource.h"
#include "QVEDropTarget.h"
#include "QVEListsHost.h"

#include <QVEMainViewer.h>
#include <QVETableCommands.h>

#include <QObject>
#include <QPointer>

class QMimeData;
class QToolButton;
class QTreeView;

/// The contexts outline of the main window: chooses what the current list shows (all objects,
/// the universal context, or one context), takes shortcuts, menus and palettes dropped on a
/// context (moved out of the shown context, or copied with Ctrl), makes contexts of
/// applications dropped on a type group, drags contexts out, and answers cut, copy, clear,
/// export and edit on its contexts. Its pane has an add control (one item per context type) and
/// a delete button, enabled on context rows.
class QVEContextsOutline : public QObject,
                           public QVEContextsViewer,
                           public TableCommandTarget,
                           public QVEDragSource,
                           public QVEDropTarget
{
    Q_OBJECT

public:
    explicit QVEContextsOutline(QVEListsHost host, QObject *parent = nullptr);
    ~QVEContextsOutline() override;

    QTreeView *outline() const { return m_tree; }
    QVEContextsModel *model() const { return m_model; }
    QToolButton *addButton() const { return m_add; }
    QToolButton *deleteButton() const { return m_delete; }

    // QVEContextsViewer
    QWidget *view() override;
    void connectViewer() override;
    void reselectViewer() override;
    std::optional<QVariantMap> selectedContextDict() const override;
    std::optional<quint32> selectedContextID() const override;
    bool showContextWithID(quint32 contextID) override;
    std::optional<QPoint> locationOfObject(const void *object) override;

    // TableCommandTarget
    bool isEnabled(TableCommand command, QAbstractItemView *table) override;
    void perform(TableCommand command, QAbstractItemView *table) override;
    QMenu *contextMenu(QContextMenuEvent *event, QAbstractItemView *table) override;
    qova::UndoManager *undoManager(QAbstractItemView *table) override;

    // QVEDragSource: contexts dragged out are moved or linked.
    Qt::DropActions dragOperation() const override { return Qt::MoveAction | Qt::LinkAction; }

    /// The IDs of the contexts of the selected rows (the universal one for its group).
    QList<quint32> selectedContextsIDArray() const;
    /// A new context of that type (the store opens its editor), then selected.
    void addObject(int type);
    void delObject();

    /// The operation of a drop on `target` (onRow: on the row itself, else between rows), with
    /// the drag source's operation; IgnoreAction refuses it.
    Qt::DropAction validateDrop(
        const QMimeData *data, const QModelIndex &target, bool onRow, Qt::DropAction sourceOperation) const;
    /// Takes a drop that validation allowed.
    bool acceptDrop(const QMimeData *data, const QModelIndex &target, Qt::DropAction operation);
    /// The context name a dropped file gives: an application's executable file name (a desktop
    /// entry of Type Application, or an executable file), else the file's or folder's name
    /// ("Name.app" loses ".app"). Empty when nothing can be named.
    static QString contextNameForFile(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    Qt::DropAction validateDropAt(const QMimeData *data, const QVEDropPlace &place, Qt::DropAction source) override;
    bool acceptDropAt(const QMimeData *data, const QVEDropPlace &place, Qt::DropAction operation) override;
    QStringList acceptedTypes() const override;

private:
    void announceSelection();
    void doubleClicked(const QModelIndex &index);
    void connected();
    void reselectAfterReset();
    QModelIndex selectedIndex() const;

    enum class Selection { None, AllObjects, Context };
    Selection m_selectionBeforeReset = Selection::None;
    std::optional<quint32> m_selectedIDBeforeReset;

    QVEListsHost m_host;
    QWidget *m_pane;
    QPointer<QWidget> m_ownedPane;
    QTreeView *m_tree;
    QWidget *m_treeViewport = nullptr;
    QVEContextsModel *m_model;
    QToolButton *m_add;
    QToolButton *m_delete;
    QMenu *m_menu;
};
