#pragma once

class QVEMainWindow;

namespace qova {
class UndoManager;
}

/// Which history the Edit menu's Undo and Redo act on.
class QVEUndoRouting
{
public:
    /// The main window's while it is active, else the active editing window's, else the focused
    /// table's; null without a main window.
    static qova::UndoManager *activeUndoManager(QVEMainWindow *mainWindow);
};
