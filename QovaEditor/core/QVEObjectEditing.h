#pragma once

#include "UndoManager.h"

#include <memory>

/// The editing window and the undo manager of a shortcut, a menu or a palette. The window
/// (the windows layer's implementation of Editor) is kept from editInEditor() until
/// releaseEditor(); the undo manager serves the window's own changes and is made on first use.
template<typename Editor>
class QVEObjectEditing
{
public:
    std::shared_ptr<Editor> editor() const { return m_editor; }
    /// Brings the open window to the front; false when none is open.
    bool edit()
    {
        if (!m_editor)
            return false;
        m_editor->makeFront();
        return true;
    }
    /// Cancel of the open window, if any; the object lets go of the window even when the
    /// window did not release itself.
    void closeEditor()
    {
        if (const auto editor = m_editor) {
            editor->abortEditing();
            m_editor.reset();
        }
    }
    qova::UndoManager *undoManager()
    {
        if (!m_undoManager)
            m_undoManager = std::make_unique<qova::UndoManager>();
        return m_undoManager.get();
    }

protected:
    std::shared_ptr<Editor> m_editor;

private:
    std::unique_ptr<qova::UndoManager> m_undoManager;
};
