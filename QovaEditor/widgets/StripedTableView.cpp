/*
 * Sets up a row-selecting table and passes key presses, context menus and double-clicks on to the
 * TableCommandTarget tied to it. The target is looked up in the shared registry at each event, not
 * stored here, so a detached one is no longer asked. Before a command is performed the target must
 * report it enabled. Selections are exchanged as plain row numbers below the root index.
 */
#include "StripedTableView.h"

#include <QKeyEvent>

#include "QVETableCommands.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>

#include <algorithm>

StripedTableView::StripedTableView(QWidget *parent)
    : QTableView(parent)
{
    setAlternatingRowColors(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(false);
    setWordWrap(false);
    // No user action opens a cell editor, which leaves the double-click free for the target's Edit
    // command.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves the focus on to the next widget, not from cell to cell.
    setTabKeyNavigation(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    connect(this, &QAbstractItemView::doubleClicked, this, &StripedTableView::onDoubleClicked);
}

void StripedTableView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    // A paint with no model or no rows leaves the flag unset, so a later paint can still report
    // the first rows.
    if (m_paintedRows || !model())
        return;
    const int rows = model()->rowCount(rootIndex());
    if (rows == 0)
        return;
    // Set before the signal, so a repaint that a receiver causes does not send it again.
    m_paintedRows = true;
    Q_EMIT firstPaintedWithRows(rows);
}

void StripedTableView::setCommandTarget(TableCommandTarget *target)
{
    if (target)
        TableCommandTarget::attach(this, target);
    else
        TableCommandTarget::detach(this);
}

TableCommandTarget *StripedTableView::commandTarget() const
{
    return TableCommandTarget::targetOf(this);
}

void StripedTableView::setEditsOnDoubleClick(bool on)
{
    m_editsOnDoubleClick = on;
}

QList<int> StripedTableView::selectedRowNumbers() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    const QModelIndexList selected = selectionModel()->selectedRows();
    rows.reserve(selected.size());
    for (const QModelIndex &index : selected)
        rows.append(index.row());
    // Indexes for rows 4, 1 come out as 1, 4. QVERowMovePlan::of() refuses sources that are not
    // strictly ascending, so such lists need both the sort and the removal of repeats.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void StripedTableView::selectRowNumbers(const QList<int> &rows)
{
    QItemSelectionModel *selection = selectionModel();
    if (!selection || !model())
        return;
    const int count = model()->rowCount(rootIndex());
    const int lastColumn = std::max(0, model()->columnCount(rootIndex()) - 1);
    QItemSelection wanted;
    // The first valid row in the caller's order, not the lowest: in a table of 5 rows, 9, 3, 1
    // selects rows 1 and 3 and makes 3 current.
    int first = -1;
    for (int row : rows) {
        if (row < 0 || row >= count)
            continue;
        if (first < 0)
            first = row;
        wanted.select(model()->index(row, 0, rootIndex()), model()->index(row, lastColumn, rootIndex()));
    }
    // With no valid row, wanted is empty and this clears the selection, while the current index
    // stays where it was.
    selection->select(wanted, QItemSelectionModel::ClearAndSelect);
    if (first >= 0)
        selection->setCurrentIndex(model()->index(first, 0, rootIndex()), QItemSelectionModel::NoUpdate);
}

void StripedTableView::contextMenuEvent(QContextMenuEvent *event)
{
    TableCommandTarget *target = commandTarget();
    QMenu *menu = target ? target->contextMenu(event, this) : nullptr;
    if (!menu) {
        QTableView::contextMenuEvent(event);
        return;
    }
    menu->exec(event->globalPos());
    menu->deleteLater();
}

void StripedTableView::keyPressEvent(QKeyEvent *event)
{
    // Delete and Backspace clear the selected rows, as the Clear command (Ctrl+Backspace) does.
    const bool clearKey = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    // The keypad modifier is ignored so that the numeric keypad's Delete counts too; with Shift,
    // Ctrl or Alt the key goes to the base class, as it does when Clear is disabled.
    if (clearKey && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        TableCommandTarget *target = commandTarget();
        if (target && target->isEnabled(TableCommand::Clear, this)) {
            target->perform(TableCommand::Clear, this);
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void StripedTableView::onDoubleClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The setting and the target are read after this signal, so a change made by a directly
    // connected receiver already counts for this double-click.
    Q_EMIT rowDoubleClicked(index.row(), index.column());
    if (!m_editsOnDoubleClick)
        return;
    TableCommandTarget *target = commandTarget();
    if (target && target->isEnabled(TableCommand::Edit, this))
        target->perform(TableCommand::Edit, this);
}
