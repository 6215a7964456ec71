#pragma once

#include <QTableView>

class TableCommandTarget;

/// The table of the editor's lists and editing windows: striped rows, whole rows selected, no
/// grid. Its edit commands, context menu and undo manager come from the TableCommandTarget
/// attached to it; Return reaches that target through the editor's key routing, and a
/// double-click asks it to edit the row unless the owner handles double-clicks itself.
class StripedTableView : public QTableView
{
    Q_OBJECT
public:
    explicit StripedTableView(QWidget *parent = nullptr);

    void setCommandTarget(TableCommandTarget *target);
    TableCommandTarget *commandTarget() const;

    /// When on (the default), a double-click on a row performs the target's Edit command.
    void setEditsOnDoubleClick(bool on);
    bool editsOnDoubleClick() const { return m_editsOnDoubleClick; }

    /// The rows of the selection, in ascending order, each once.
    QList<int> selectedRowNumbers() const;
    /// Selects exactly these rows (out-of-range rows are ignored) and makes the first current.
    void selectRowNumbers(const QList<int> &rows);

Q_SIGNALS:
    /// A row was double-clicked, with the column clicked; sent before the Edit command.
    void rowDoubleClicked(int row, int column);
    /// Sent once, after the first paint that drew rows, with the model's row count then.
    void firstPaintedWithRows(int rows);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void onDoubleClicked(const QModelIndex &index);

    bool m_editsOnDoubleClick = true;
    bool m_paintedRows = false;
};
