#pragma once

#include "QVEDragSource.h"
#include "QVEDropTarget.h"
#include "QVEListsHost.h"

#include <QVEMainViewer.h>
#include <QVETableCommands.h>

#include <QObject>
#include <QPointer>
#include <QVariantMap>

class QMenu;
class QMimeData;
class StripedTableView;
class QVEListKind;
class QVEListModel;

/// One list of the main window (shortcuts, menus or palettes, by its kind): the objects of the
/// context chosen in the outline, filtered by the search text, sorted by the column whose header
/// was clicked, the selection kept by object ID, the commands of its kind (edit, run, duplicate,
/// export, clear, copy, paste, new), the users column's menu, and dragging rows out and objects,
/// launchers, contexts and files in.
///
/// The selection dictionary ("WindowPref" keeps the three) is {"selectiontype" (0 all objects, 3
/// one context), "selectionparam1" (the context's ID), "selectionparam2", "selectionstring" (the
/// search), "sortidentifier" (the sort column), "sortorder" (-1 ascending, 1 descending),
/// "selectedids" (the IDs of the selected rows)}.
class QVEObjectsViewer : public QObject,
                         public QVEMainViewer,
                         public TableCommandTarget,
                         public QVEDragSource,
                         public QVEDropTarget
{
    Q_OBJECT

public:
    QVEObjectsViewer(const QVEListKind &kind, QVEListsHost host, QObject *parent = nullptr);
    ~QVEObjectsViewer() override;

    const QVEListKind &kind() const { return m_kind; }
    StripedTableView *table() const { return m_table; }
    QVEListModel *model() const { return m_model; }
    /// The action menu (a new one, owned by the caller; the table deletes the one it shows).
    QMenu *actionMenu();

    // QVEMainViewer
    QWidget *view() override;
    void initViewer() override;
    void connectViewer() override;
    void disconnectViewer() override;
    void showObjectsNameContains(const QString &text) override;
    void showAllObjects() override;
    void showObjectsWithContextID(quint32 contextID) override;
    void updateShownObjects() override;
    QVariantMap selectionDict() const override;
    void setSelectionDict(const QVariantMap &selection) override;
    void newObject(const std::optional<QVariantMap> &contextDict) override;
    void deleteObjects() override;
    void editObjects() override;
    void duplicateObjects() override;
    void showMainObject(QVEMainObject *object) override;
    std::optional<QPoint> locationOfObject(const void *object) override;
    qova::UndoManager *undoManager() override;

    // TableCommandTarget
    bool isEnabled(TableCommand command, QAbstractItemView *table) override;
    void perform(TableCommand command, QAbstractItemView *table) override;
    QMenu *contextMenu(QContextMenuEvent *event, QAbstractItemView *table) override;
    qova::UndoManager *undoManager(QAbstractItemView *table) override;
    QString runTitle(QAbstractItemView *table) override;

    // QVEDragSource
    Qt::DropActions dragOperation() const override { return copyOrMove(); }

    /// The IDs of the selected rows, in row order.
    QList<quint32> selectedIDs() const;
    /// Selects the shown rows of those objects alone (hidden ones are left out).
    void selectIDs(const QList<quint32> &ids);
    int sortColumnIndex() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    /// A click on a column's header: another column sorts ascending, the same one toggles.
    void headerClicked(int column);
    /// A click in the users column at a point of the table's viewport: the menu of the users,
    /// or null (an unused object, or beside its image).
    QMenu *usersMenuAt(const QPoint &viewportPoint);

    /// The action menu's new menu (palette) of the selected shortcuts.
    void newMenuWithObject();
    void newPaletteWithObject();

    // ---- Drops ----
    /// The operation of a drop proposed at row (on the row, or between rows before it; the row
    /// count: beyond the last row), sourceOperation being the drag source's (none from
    /// elsewhere). Each call counts as a drag event; a drag resting on a row schedules that
    /// row's editor after a second.
    Qt::DropAction validateDrop(const QMimeData *data, int row, bool onRow, Qt::DropAction sourceOperation);
    /// Takes a drop: new objects of actions or shortcuts dropped between rows, exchange files
    /// imported. False for what adds nothing.
    bool acceptDrop(const QMimeData *data, int row, bool onRow);
    /// Leaving the table cancels the scheduled editor.
    void dragExited() { ++m_dropCount; }
    /// The delayed edit: opens the remembered object's editor when no drag event came since.
    void editWithDropCount(int count);
    static constexpr int kSpringLoadedMs = 1000;

Q_SIGNALS:
    /// The delayed edit asked the store to open that object (tests watch it).
    void springLoadedEdit(quint32 id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    Qt::DropAction validateDropAt(const QMimeData *data, const QVEDropPlace &place, Qt::DropAction source) override;
    bool acceptDropAt(const QMimeData *data, const QVEDropPlace &place, Qt::DropAction operation) override;
    QStringList acceptedTypes() const override;

private:
    void applySort();
    void updateCount();
    void showCount();
    void scheduleEdit(int row);
    QVariantList selectedContextList() const;

    const QVEListKind &m_kind;
    QVEListsHost m_host;
    StripedTableView *m_table;
    QWidget *m_tableViewport = nullptr;
    QPointer<StripedTableView> m_ownedTable;
    QVEListModel *m_model;
    QVariantMap m_selection;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_connected = false;
    // The selection noted while the rows are reset, and the one restored from the window state.
    QList<quint32> m_keptIDs;
    QList<quint32> m_restoredIDs;
    // Spring-loaded editing: every drag event counts; the object under the resting drag.
    int m_dropCount = 0;
    std::optional<quint32> m_dropObjectID;
};
