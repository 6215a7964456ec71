#pragma once

#include <QObject>
#include <QVariantList>

class QSessionManager;
class QVEController;

/// What is not yet written to the object files, and the editor's ways out with it: the close
/// question's Save & Quit and Revert & Quit, quitting without a question when nothing changed,
/// and the session's end (its manager, SIGTERM, SIGHUP), where the changes are saved unasked.
class QVEUnsavedChanges : public QObject
{
    Q_OBJECT

public:
    explicit QVEUnsavedChanges(QVEController &controller);

    /// Save: writes the object files and has the engine reload them. False when a file could not
    /// be written.
    bool save();
    /// Reads the object files again, dropping unsaved changes.
    bool revertToSaved();
    /// Revert & Quit: the files read again, then the editor quits without asking.
    void revertAndQuit();
    /// The main window's close question and its quit without a question.
    void installCloseHandlers();

    /// Takes the stores' state as the one written to the files.
    void snapshotSavedState();
    /// Whether the stores hold changes not written to the object files.
    bool hasUnsavedChanges() const;
    /// The session ends: the changes are saved, since no question can be asked.
    void commitData(QSessionManager &manager);
    /// The session's end: the open windows' changes taken as with OK, then the changes saved;
    /// nothing is asked.
    void saveForSessionEnd();
    /// Open editing windows holding changes not yet confirmed: asked (Keep, Cancel, Discard) or,
    /// without asking, kept (OK). False when the user cancelled or a window refused its OK.
    bool settleEditingWindows(bool ask);
    /// Whether an open editing window holds changes not confirmed with OK.
    bool editingWindowsHoldChanges() const;
    /// SIGTERM and SIGHUP take the session-end path, then the editor quits.
    void installSessionEndSignals();

private:
    QVariantList storesState() const;
    void quitSoon();

    QVEController &m_controller;
    QVariantList m_savedState;
    bool m_quitting = false;
};
