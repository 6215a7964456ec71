#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace qova {

/// An undo history: each change registers the operation that reverses it, and undo runs it.
///
/// Operations are gathered in groups; one group is one step of Undo or Redo, and its
/// operations run in the reverse order of their registration. Registrations go to:
/// - the redo stack while an undo runs, the undo stack while a redo runs: so a setter that
///   registers its own inverse with the old value makes undo and redo mirror each other;
/// - the undo stack otherwise, and then the redo stack is cleared (a new change ends the
///   redo history).
///
/// Grouping: beginUndoGrouping()/endUndoGrouping() nest; a closed inner group becomes part of
/// its outer group, and a top-level group without operations is dropped. With groupsByEvent()
/// (the default), whatever is registered while no group is open, and any explicit group begun
/// then, lands in one group that closes when control returns to the event loop, so one user
/// event gives one step. Without it, a registration outside any group is a step of its own.
///
/// Names: setActionName() names the innermost open group (the name passes to the enclosing
/// group when it closes, so the name set last names the step), or, with no group open, the
/// step on top of the undo stack. An undone step keeps its name on the redo stack and back.
///
/// Operations may carry a target (any pointer used as a tag, never dereferenced) so that
/// removeAllActionsWithTarget() can drop them when the target goes away.
///
/// Main thread only. Misuse (undo while an explicit group is open, undo from inside an undo,
/// unbalanced endUndoGrouping) is logged and refused, never fatal.
class UndoManager : public QObject
{
    Q_OBJECT
public:
    using Operation = std::function<void()>;

    /// The words of the Edit menu items; the host replaces them from its string table.
    /// "%1" in the named forms takes the step's name.
    struct MenuTitles
    {
        QString undo = QStringLiteral("Undo");
        QString undoNamed = QStringLiteral("Undo %1");
        QString redo = QStringLiteral("Redo");
        QString redoNamed = QStringLiteral("Redo %1");
    };

    explicit UndoManager(QObject *parent = nullptr);
    ~UndoManager() override;

    /// Records the inverse of a change just made (dropped while registration is disabled).
    void registerUndo(Operation inverse);
    /// The same, tagged with target for removeAllActionsWithTarget(). A null target is no tag.
    void registerUndoWithTarget(const void *target, Operation inverse);

    void beginUndoGrouping();
    void endUndoGrouping();
    /// Open groups, the per-event group included.
    int groupingLevel() const;

    bool groupsByEvent() const;
    /// Turning it off closes a per-event group that is open.
    void setGroupsByEvent(bool on);

    void setActionName(const QString &name);
    QString undoActionName() const;
    QString redoActionName() const;
    QString undoMenuItemTitle() const;
    QString redoMenuItemTitle() const;
    static QString undoMenuTitleForUndoActionName(const QString &name);
    static QString redoMenuTitleForUndoActionName(const QString &name);
    static void setMenuTitles(const MenuTitles &titles);
    static MenuTitles menuTitles();

    bool canUndo() const;
    bool canRedo() const;
    bool isUndoing() const;
    bool isRedoing() const;

    /// Undoes the step on top of the undo stack, first closing a per-event group that is
    /// open. Returns false (nothing done) when there is nothing to undo or it is refused.
    bool undo();
    bool redo();

    /// Empties both stacks (and the groups still open, which stay open).
    void removeAllActions();
    /// Drops every operation tagged with target; steps left empty go with them.
    void removeAllActionsWithTarget(const void *target);

    /// Counted: registration is on again after as many enables as disables. While off,
    /// registrations and action names are ignored.
    void disableUndoRegistration();
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const;

    /// The most steps each stack keeps; older ones are dropped. 0 means no limit.
    int levelsOfUndo() const;
    void setLevelsOfUndo(int levels);

Q_SIGNALS:
    /// What canUndo(), canRedo() or the action names answer may have changed.
    void stacksChanged();
    void didUndoChange();
    void didRedoChange();

private:
    struct Entry
    {
        const void *target = nullptr;
        Operation operation;
    };
    struct Group
    {
        QString name;
        std::vector<Entry> entries;
    };
    enum class Replay { Undo, Redo };

    bool replay(Replay which);
    void addEntry(Entry entry);
    void closeTopGroup();
    void pushClosedGroup(Group group);
    void scheduleEventGroupClose();
    void closeEventGroup();
    void trim(std::vector<Group> &stack) const;
    void notifyChanged();
    // Lowest open group that endUndoGrouping() may close: not the per-event group, nor the
    // group an undo or redo collects its inverse in.
    size_t firstClosableLevel() const;

    std::vector<Group> m_undoStack;
    std::vector<Group> m_redoStack;
    std::vector<Group> m_open;
    bool m_eventGroupOpen = false;
    bool m_eventCloseScheduled = false;
    bool m_groupsByEvent = true;
    bool m_undoing = false;
    bool m_redoing = false;
    int m_disableCount = 0;
    int m_levels = 0;
};

} // namespace qova
