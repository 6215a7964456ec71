#pragma once

#include <QString>

class QAbstractItemView;
class QContextMenuEvent;
class QMenu;
class QWidget;

namespace qova {
class UndoManager;
}

/// The edit commands that the menus and keys send to the focused table or outline.
enum class TableCommand {
    Cut,
    Copy,
    Paste,
    Clear,
    Export,
    Edit,
    Duplicate,
    Run,
    Activate,
    EditTarget,
    EditRunParameters,
    SetImageToObject,
    ClearStructure,
    NewShortcut,
    NewMenu,
    NewPalette,
};

/// What a table (a striped table of the lists and editors, the outline views) asks of the object
/// behind it. A command is enabled only while its table has the focus and isEnabled() says so;
/// otherwise the menu item is disabled and the keys reach the next handler.
class TableCommandTarget
{
public:
    virtual ~TableCommandTarget();
    virtual bool isEnabled(TableCommand command, QAbstractItemView *table) = 0;
    virtual void perform(TableCommand command, QAbstractItemView *table) = 0;
    /// The context menu of a table (null: none); the table runs it and deletes it afterwards.
    virtual QMenu *contextMenu(QContextMenuEvent *, QAbstractItemView *) { return nullptr; }
    /// The undo manager that Undo and Redo follow while the table has the focus.
    virtual qova::UndoManager *undoManager(QAbstractItemView *) { return nullptr; }
    /// The run command's title in a list of the main window ("Tester" or "Previsualiser"); empty
    /// in editing windows, where the main window's run item is disabled.
    virtual QString runTitle(QAbstractItemView *) { return {}; }

    /// Ties a table to its target for as long as both live.
    static void attach(QAbstractItemView *table, TableCommandTarget *target);
    static void detach(QAbstractItemView *table);
    /// The target of the table that has the focus in the application's active window, with the
    /// table in *table; null when the focus is on no attached table.
    static TableCommandTarget *focused(QAbstractItemView **table = nullptr);
    static TableCommandTarget *targetOf(const QWidget *widget);
};
