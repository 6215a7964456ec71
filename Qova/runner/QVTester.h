#pragma once

#include "QVShortcut.h"

#include <QVariantMap>

#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

class QVAction;
class QVActionRun;

/// The throw-away shortcut of a "runshortcut" test: read from the payload's
/// "exportedshortcuts" with the actions built from its "exportedactions", in no store, linked to
/// no launcher or context. Its actions belong to it.
class QVTestShortcut : public QVShortcut
{
public:
    /// {"exportedshortcuts": shortcut dictionary, "exportedactions": [action dictionaries]}.
    static std::shared_ptr<QVTestShortcut> testShortcutWithPayload(const QVariantMap &payload);
    /// The first of its own actions with that ID, or null.
    std::shared_ptr<QVAction> actionWithID(quint32 id) const;
    /// Marks its run as under way before the run starts, so that a stop that comes before the
    /// run thread does still finds it; false when a run is under way already.
    bool claimTestRun() { return claimRun(); }
    /// Runs the run claimed by claimTestRun(), on the calling thread.
    void runClaimedTest() { runClaimed(); }

protected:
    std::shared_ptr<QVAction> actionForReference(quint32 actionID) const override;
    bool recordsLastRun() const override { return false; }

private:
    QVTestShortcut() = default;
    std::vector<std::shared_ptr<QVAction>> m_testActions;
};

/// Runs what the editor sends for a test: a shortcut ("runshortcut") exactly as a real run
/// does, or one action ("runaction") once, its error shown in an alert. Each request runs on a
/// thread of its own with its own objects and runner state, so overlapping tests share
/// nothing; stopAllTests() ("stopshortcuts") ends every test under way.
class QVTester
{
public:
    static QVTester &sharedTester();

    /// Builds the test's objects and registers them on the calling thread (so that a stop that
    /// comes after this call reaches the test, whether or not its thread has begun), then starts
    /// a thread for the test and returns.
    void runShortcutInThread(const QVariantMap &payload);
    void runActionInThread(const QVariantMap &action);

    /// The same tests on the calling thread.
    void testShortcut(const QVariantMap &payload);
    void testAction(const QVariantMap &action);

    /// Ends every test under way: a tested shortcut after its action under way, a tested
    /// action is told to stop.
    void stopAllTests();
    /// Tests started and not over yet.
    int runningTests() const;
    /// Waits until no test runs; false when the timeout passed first.
    bool waitUntilIdle(std::chrono::milliseconds timeout);

private:
    QVTester() = default;
    void startThread(std::function<void()> body);
    void testEnded();
    /// The tested shortcut with its run claimed and registered for stops.
    std::shared_ptr<QVTestShortcut> prepareShortcut(const QVariantMap &payload);
    void runPreparedShortcut(const std::shared_ptr<QVTestShortcut> &shortcut);
    /// The run of the tested action, registered for stops; null when there is nothing to test.
    std::shared_ptr<QVActionRun> prepareAction(const QVariantMap &dictionary);
    void runPreparedAction(const std::shared_ptr<QVActionRun> &run);

    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    int m_running = 0;
    std::list<std::weak_ptr<QVShortcut>> m_shortcuts;
    std::list<std::weak_ptr<QVActionRun>> m_actionRuns;
};
