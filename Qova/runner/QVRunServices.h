#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class QVShortcut;

/// The engine's small run-time services for shortcuts and actions: the count of auxiliary
/// threads, the missing-plug-in notice (once per class name and engine run) and the two
/// last-run slots. Every member may be called from any thread.
class QVRunServices
{
public:
    static QVRunServices &shared();

    // Auxiliary threads (report writers, actions that ask for it).
    void startAuxThread();
    void stopAuxThread();
    int auxThreadNumber() const;
    /// Waits until at most count auxiliary threads run; false when the timeout passed first.
    bool waitForAuxThreadsAtMost(int count, std::chrono::milliseconds timeout);

    /// An action's class is not loaded: the user is told once per class name, through the
    /// alert that waits for the end of a reload of the objects when one is under way.
    void addMissingPlugin(const QString &className);
    QStringList missingPlugins() const;

    /// A shortcut starts running and its first action asks to be remembered: it becomes the
    /// last one run, the previous last the one before. Nothing while a remembered shortcut is
    /// being run again. The slots do not keep the shortcuts alive.
    void addLastCutAction(const std::shared_ptr<QVShortcut> &shortcut);
    /// Runs the remembered shortcut again (runObject) without changing the slots; nothing when
    /// the slot is empty or its shortcut is gone. Main thread.
    void runLastCutAction1();
    void runLastCutAction2();
    std::shared_ptr<QVShortcut> lastCutAction1() const;
    std::shared_ptr<QVShortcut> lastCutAction2() const;
    /// Empties both slots and the do-not-record flag (every reload of the objects).
    void clearLastCutActions();

    /// Forgets the missing classes and the slots; the thread count stays (tests).
    void resetForTests();

private:
    QVRunServices() = default;
    void runLastCutAction(int slot);

    mutable std::mutex m_auxLock;
    std::condition_variable m_auxChanged;
    int m_auxThreadNumber = 0;

    mutable std::mutex m_mutex;
    QStringList m_missingPlugins;
    std::weak_ptr<QVShortcut> m_lastCutAction1;
    std::weak_ptr<QVShortcut> m_lastCutAction2;
    bool m_notRecordLastCutAction = false;
};
