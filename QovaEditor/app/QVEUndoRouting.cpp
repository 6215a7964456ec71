/*
 * Picks one undo history by trying the main window, the editing windows and the focused table in
 * turn; a null result means there is nothing to undo on.
 */
#include "QVEUndoRouting.h"

#include "QVEMainWindow.h"
#include "QVETableCommands.h"

#include <QVEEditingWindows.h>
#include <UndoManager.h>

qova::UndoManager *QVEUndoRouting::activeUndoManager(QVEMainWindow *mainWindow)
{
    if (!mainWindow)
        return nullptr;
    if (mainWindow->isActiveWindow())
        return mainWindow->undoManager();
    if (qova::UndoManager *editing = QVEEditingWindows::shared().activeUndoManager())
        return editing;
    QAbstractItemView *table = nullptr;
    TableCommandTarget *target = TableCommandTarget::focused(&table);
    return target ? target->undoManager(table) : nullptr;
}
