/*
 * Keeps closed groups on an undo and a redo stack, and groups still being filled on a third.
 * Registrations go into the innermost open group; closing a group folds it into its parent or, at
 * the bottom, makes it a step on the undo stack. One replay routine serves both directions: it
 * pops a step, runs its operations backwards and collects what they register as the step for the
 * other stack. The bottom open group may be the per-event one, closed by a queued call or by the
 * next undo or redo.
 */
#include "UndoManager.h"

#include "FoundationLog.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>

namespace qova {

namespace {

// Guards the menu titles, which all managers share; take it before using the reference from
// titlesStorage().
QMutex g_titlesMutex;

UndoManager::MenuTitles &titlesStorage()
{
    static UndoManager::MenuTitles titles;
    return titles;
}

QString fillTitle(const QString &plain, const QString &named, const QString &name)
{
    if (name.isEmpty())
        return plain;
    // A host's string table may lack the placeholder; the name still belongs in the title.
    if (!named.contains(QLatin1String("%1")))
        return named + QLatin1Char(' ') + name;
    return named.arg(name);
}

} // namespace

UndoManager::UndoManager(QObject *parent)
    : QObject(parent)
{
}

UndoManager::~UndoManager() = default;

void UndoManager::registerUndo(Operation inverse)
{
    addEntry(Entry {nullptr, std::move(inverse)});
}

void UndoManager::registerUndoWithTarget(const void *target, Operation inverse)
{
    addEntry(Entry {target, std::move(inverse)});
}

void UndoManager::addEntry(Entry entry)
{
    if (m_disableCount > 0)
        return;
    if (!entry.operation) {
        qCWarning(lcFoundation) << "UndoManager registerUndo: empty operation ignored";
        return;
    }
    // What operations register during a replay is not a new change: clearing the redo stack for it
    // would throw away the redo steps still waiting.
    const bool newChange = !m_undoing && !m_redoing;
    if (newChange)
        m_redoStack.clear();
    if (!m_open.empty()) {
        m_open.back().entries.push_back(std::move(entry));
    } else if (m_groupsByEvent) {
        m_open.push_back(Group {});
        m_eventGroupOpen = true;
        scheduleEventGroupClose();
        m_open.back().entries.push_back(std::move(entry));
    } else {
        Group single;
        single.entries.push_back(std::move(entry));
        pushClosedGroup(std::move(single));
    }
    notifyChanged();
}

void UndoManager::beginUndoGrouping()
{
    // The per-event group goes in first so that it lies beneath the explicit one: the level goes
    // from 0 to 2, and several explicit groups of one event end up in one step.
    if (m_open.empty() && m_groupsByEvent && !m_undoing && !m_redoing) {
        m_open.push_back(Group {});
        m_eventGroupOpen = true;
        scheduleEventGroupClose();
    }
    m_open.push_back(Group {});
}

void UndoManager::endUndoGrouping()
{
    if (m_open.size() <= firstClosableLevel()) {
        qCWarning(lcFoundation) << "UndoManager endUndoGrouping: no group begun, ignored";
        return;
    }
    closeTopGroup();
    // An event group whose close came while an explicit group was still open waits for this.
    if (m_eventGroupOpen && m_open.size() == 1)
        scheduleEventGroupClose();
    notifyChanged();
}

int UndoManager::groupingLevel() const
{
    return int(m_open.size());
}

size_t UndoManager::firstClosableLevel() const
{
    // A reserved group sits at index 0, so with only that one open the size is 1 and
    // endUndoGrouping() refuses; closing it would leave replay() without its collecting group.
    return (m_undoing || m_redoing || m_eventGroupOpen) ? 1 : 0;
}

bool UndoManager::groupsByEvent() const
{
    return m_groupsByEvent;
}

void UndoManager::setGroupsByEvent(bool on)
{
    m_groupsByEvent = on;
    if (!on && m_eventGroupOpen && m_open.size() == 1) {
        m_eventGroupOpen = false;
        closeTopGroup();
        notifyChanged();
    }
}

// Needs at least one open group. Entries are appended after the parent's own, which keeps
// registration order across nesting, so the backward run stays correct.
void UndoManager::closeTopGroup()
{
    Group group = std::move(m_open.back());
    m_open.pop_back();
    if (!m_open.empty()) {
        Group &parent = m_open.back();
        for (Entry &e : group.entries)
            parent.entries.push_back(std::move(e));
        if (!group.name.isEmpty())
            parent.name = group.name;
        return;
    }
    pushClosedGroup(std::move(group));
}

void UndoManager::pushClosedGroup(Group group)
{
    if (group.entries.empty())
        return;
    m_undoStack.push_back(std::move(group));
    trim(m_undoStack);
}

void UndoManager::scheduleEventGroupClose()
{
    // One queued call at a time is enough: it closes whichever per-event group is open when it
    // runs, even one begun after undo() closed the first.
    if (m_eventCloseScheduled)
        return;
    m_eventCloseScheduled = true;
    // A queued call runs when control is back in the event loop, after the handler of the
    // event that made the changes has returned.
    QMetaObject::invokeMethod(this, &UndoManager::closeEventGroup, Qt::QueuedConnection);
}

void UndoManager::closeEventGroup()
{
    // Reset before the early return, or no later close could be scheduled. The group may be gone
    // by now, as undo(), redo() and setGroupsByEvent(false) also close it.
    m_eventCloseScheduled = false;
    if (!m_eventGroupOpen || m_open.size() != 1)
        return; // still inside an explicit group: its endUndoGrouping() schedules us again
    m_eventGroupOpen = false;
    closeTopGroup();
    notifyChanged();
}

void UndoManager::setActionName(const QString &name)
{
    if (m_disableCount > 0)
        return;
    // A name set on an open group is lost if the outermost group closes without operations.
    if (!m_open.empty())
        m_open.back().name = name;
    else if (!m_undoStack.empty())
        m_undoStack.back().name = name;
    else
        return;
    notifyChanged();
}

QString UndoManager::undoActionName() const
{
    // Open per-event changes are what undo() would reverse next, so they come before the stack.
    // The innermost name wins, as it would once the groups close; without one the answer is empty,
    // not the previous step's name.
    if (m_eventGroupOpen) {
        const bool hasEntries
            = std::any_of(m_open.begin(), m_open.end(), [](const Group &g) { return !g.entries.empty(); });
        if (hasEntries) {
            for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
                if (!it->name.isEmpty())
                    return it->name;
            }
            return {};
        }
    }
    return m_undoStack.empty() ? QString() : m_undoStack.back().name;
}

QString UndoManager::redoActionName() const
{
    return m_redoStack.empty() ? QString() : m_redoStack.back().name;
}

QString UndoManager::undoMenuItemTitle() const
{
    return undoMenuTitleForUndoActionName(undoActionName());
}

QString UndoManager::redoMenuItemTitle() const
{
    return redoMenuTitleForUndoActionName(redoActionName());
}

QString UndoManager::undoMenuTitleForUndoActionName(const QString &name)
{
    const MenuTitles t = menuTitles();
    return fillTitle(t.undo, t.undoNamed, name);
}

QString UndoManager::redoMenuTitleForUndoActionName(const QString &name)
{
    const MenuTitles t = menuTitles();
    return fillTitle(t.redo, t.redoNamed, name);
}

void UndoManager::setMenuTitles(const MenuTitles &titles)
{
    QMutexLocker lock(&g_titlesMutex);
    titlesStorage() = titles;
}

UndoManager::MenuTitles UndoManager::menuTitles()
{
    QMutexLocker lock(&g_titlesMutex);
    return titlesStorage();
}

bool UndoManager::canUndo() const
{
    if (m_undoing || m_redoing)
        return false;
    // The per-event group alone does not block undo, since replay() closes it first; with it open,
    // a size of 2 means an explicit group.
    const size_t eventLevel = m_eventGroupOpen ? 1 : 0;
    if (m_open.size() > eventLevel)
        return false; // undo() refuses while an explicit group is open
    if (m_eventGroupOpen && !m_open.front().entries.empty())
        return true;
    return !m_undoStack.empty();
}

bool UndoManager::canRedo() const
{
    if (m_undoing || m_redoing || m_open.size() > (m_eventGroupOpen ? 1u : 0u))
        return false;
    // An open event group with changes will close before a redo could run, and clear it.
    if (m_eventGroupOpen && !m_open.front().entries.empty())
        return false;
    return !m_redoStack.empty();
}

bool UndoManager::isUndoing() const
{
    return m_undoing;
}

bool UndoManager::isRedoing() const
{
    return m_redoing;
}

bool UndoManager::undo()
{
    return replay(Replay::Undo);
}

bool UndoManager::redo()
{
    return replay(Replay::Redo);
}

bool UndoManager::replay(Replay which)
{
    const char *what = which == Replay::Undo ? "undo" : "redo";
    if (m_undoing || m_redoing) {
        qCWarning(lcFoundation, "UndoManager %s: called while an undo or redo runs, refused", what);
        return false;
    }
    // Closes the changes of the current event into a step first, so undo reverses them and not an
    // older step.
    if (m_eventGroupOpen && m_open.size() == 1) {
        m_eventGroupOpen = false;
        closeTopGroup();
    }
    if (!m_open.empty()) {
        qCWarning(lcFoundation, "UndoManager %s: a group is still open, refused", what);
        return false;
    }
    std::vector<Group> &from = which == Replay::Undo ? m_undoStack : m_redoStack;
    std::vector<Group> &to = which == Replay::Undo ? m_redoStack : m_undoStack;
    if (from.empty())
        return false;

    // Taken off the stack before it runs, so operations that empty or trim the stacks cannot
    // disturb the loop below.
    Group step = std::move(from.back());
    from.pop_back();
    bool &flag = which == Replay::Undo ? m_undoing : m_redoing;
    // Set before any operation runs: addEntry() reads it to keep the redo stack, and nested undo
    // or redo calls are refused by it.
    flag = true;
    m_open.push_back(Group {}); // collects the inverse of this step
    try {
        // Registered A then B, run B then A; their inverses arrive as B', A', so the opposite
        // replay runs A', B'.
        for (auto it = step.entries.rbegin(); it != step.entries.rend(); ++it)
            it->operation();
    } catch (...) {
        // The step is already off its stack and is not put back, and the inverses gathered so far
        // are discarded; resetting the flag and m_open lets later calls work again.
        flag = false;
        m_open.clear();
        notifyChanged();
        throw;
    }
    if (m_open.size() > 1) {
        qCWarning(lcFoundation, "UndoManager %s: an operation left %zu group(s) open; closed", what, m_open.size() - 1);
        while (m_open.size() > 1)
            closeTopGroup();
    }
    Group inverse = std::move(m_open.back());
    m_open.clear();
    // Cleared before the signals, so slots get real answers from canUndo() and canRedo() and may
    // start another replay.
    flag = false;

    if (!inverse.entries.empty()) {
        if (inverse.name.isEmpty())
            inverse.name = step.name;
        to.push_back(std::move(inverse));
        trim(to);
    }
    if (which == Replay::Undo)
        Q_EMIT didUndoChange();
    else
        Q_EMIT didRedoChange();
    Q_EMIT stacksChanged();
    return true;
}

void UndoManager::removeAllActions()
{
    m_undoStack.clear();
    m_redoStack.clear();
    // Emptied but kept open, so endUndoGrouping() calls still to come find their groups.
    for (Group &g : m_open) {
        g.entries.clear();
        g.name.clear();
    }
    notifyChanged();
}

void UndoManager::removeAllActionsWithTarget(const void *target)
{
    // Untagged entries hold a null target, so a null here would match and drop them.
    if (!target)
        return;
    bool changed = false;
    auto strip = [&](Group &g) {
        const auto before = g.entries.size();
        std::erase_if(g.entries, [target](const Entry &e) { return e.target == target; });
        changed = changed || g.entries.size() != before;
    };
    for (auto *stack : {&m_undoStack, &m_redoStack}) {
        for (Group &g : *stack)
            strip(g);
        std::erase_if(*stack, [](const Group &g) { return g.entries.empty(); });
    }
    // Open groups stay even when emptied; pushClosedGroup() drops an empty one at its close.
    for (Group &g : m_open)
        strip(g);
    if (changed)
        notifyChanged();
}

void UndoManager::disableUndoRegistration()
{
    ++m_disableCount;
}

void UndoManager::enableUndoRegistration()
{
    if (m_disableCount == 0) {
        qCWarning(lcFoundation) << "UndoManager enableUndoRegistration: not disabled, ignored";
        return;
    }
    --m_disableCount;
}

bool UndoManager::isUndoRegistrationEnabled() const
{
    return m_disableCount == 0;
}

int UndoManager::levelsOfUndo() const
{
    return m_levels;
}

void UndoManager::setLevelsOfUndo(int levels)
{
    m_levels = std::max(0, levels);
    const auto undoBefore = m_undoStack.size();
    const auto redoBefore = m_redoStack.size();
    trim(m_undoStack);
    trim(m_redoStack);
    if (m_undoStack.size() != undoBefore || m_redoStack.size() != redoBefore)
        notifyChanged();
}

void UndoManager::trim(std::vector<Group> &stack) const
{
    // The oldest steps are at the front: with 5 steps and a limit of 3, the first 2 go.
    if (m_levels > 0 && stack.size() > size_t(m_levels))
        stack.erase(stack.begin(), stack.begin() + (stack.size() - size_t(m_levels)));
}

void UndoManager::notifyChanged()
{
    // During an undo or redo the stacks are in transition; replay() reports once at the end.
    if (!m_undoing && !m_redoing)
        Q_EMIT stacksChanged();
}

} // namespace qova
