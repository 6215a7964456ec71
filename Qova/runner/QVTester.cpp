/*
 * Runs a single action or a whole shortcut from its dictionary, outside the engine's list of
 * shortcuts. Each test is first prepared on the calling thread, which builds its objects and
 * registers them weakly, and is then run either right there or on a detached thread. The weak
 * lists let stopAllTests() reach tests without keeping them alive, and a counter of threaded tests
 * serves waitUntilIdle(). The lists, the counter and the condition variable share one mutex, which
 * is not held while a test runs or is told to stop.
 */
#include "QVTester.h"

#include "QVActionRun.h"
#include "QVAppl.h"
#include "QVEngineStores.h"
#include "QVRunnerLog.h"
#include "QVUtility.h"

#include <ClassRegistry.h>
#include <QVAction.h>
#include <QVActionClass.h>
#include <QVMainThreadRelease.h>

#include <system_error>
#include <thread>

namespace {

QString text(const char *key)
{
    return QVUtility::localized(QString::fromLatin1(key));
}

bool classIsLoaded(const QVariantMap &action)
{
    return bool(qova::ClassRegistry::shared().classNamedAs<QVActionClass>(
        action.value(QStringLiteral("actionclass")).toString()));
}

} // namespace

// ---- QVTestShortcut ----

std::shared_ptr<QVTestShortcut> QVTestShortcut::testShortcutWithPayload(const QVariantMap &payload)
{
    std::shared_ptr<QVTestShortcut> shortcut(new QVTestShortcut);
    const QVariant actions = payload.value(QStringLiteral("exportedactions"));
    // A missing entry passes without a warning: toList() then gives an empty list and no action is
    // built.
    if (actions.isValid() && actions.metaType().id() != QMetaType::QVariantList)
        qCWarning(lcQVTester, "QVTestShortcut: \"exportedactions\" is a %s, not an array; no action is built",
            actions.typeName());
    QVEngineStores::forEachDictionary(
        actions.toList(), lcQVTester(), "QVTestShortcut", "exportedactions", [&](const QVariantMap &dictionary) {
            if (!classIsLoaded(dictionary)) {
                qCWarning(lcQVTester, "QVTestShortcut - initWithDictionaryInLauncher: Class misisng '%s'.",
                    qPrintable(dictionary.value(QStringLiteral("actionclass")).toString()));
                return;
            }
            // Null results are left out, which lets actionWithID() dereference each entry
            // unchecked.
            if (auto action = QVAction::actionWithDictionaryInLauncher(dictionary))
                shortcut->m_testActions.push_back(action);
        });
    // Must come after the actions are built: reading resolves each reference through
    // actionForReference(), which searches m_testActions, and would find nothing before. The false
    // leaves launchers and contexts unread.
    shortcut->readDictionary(payload.value(QStringLiteral("exportedshortcuts")).toMap(), false);
    return shortcut;
}

// Returns the first match in payload order, so of two actions with the same ID the later one is
// not reached; null when none matches.
std::shared_ptr<QVAction> QVTestShortcut::actionWithID(quint32 id) const
{
    for (const auto &action : m_testActions) {
        if (action->IDIsEqual(id))
            return action;
    }
    return nullptr;
}

// Overrides the lookup in the actions store, so the tested shortcut runs the actions that came
// with it and not those in use under the same IDs.
std::shared_ptr<QVAction> QVTestShortcut::actionForReference(quint32 actionID) const
{
    return actionWithID(actionID);
}

// ---- QVTester ----

QVTester &QVTester::sharedTester()
{
    // Never deleted, because detached test threads call testEnded() on it and may outlast static
    // destruction.
    static QVTester *tester = new QVTester;
    return *tester;
}

void QVTester::startThread(std::function<void()> body)
{
    {
        std::lock_guard lock(m_mutex);
        // Counted before the thread exists, so a waitUntilIdle() called right after this one
        // cannot miss the test.
        ++m_running;
    }
    try {
        std::thread([this, body = std::move(body)] {
            body();
            testEnded();
        }).detach();
    } catch (const std::system_error &e) {
        qCWarning(lcQVTester, "QVTester: no thread for the test: %s", e.what());
        // Takes back the count raised above; without this, waitUntilIdle() could never see zero
        // again.
        testEnded();
    }
}

void QVTester::testEnded()
{
    std::lock_guard lock(m_mutex);
    --m_running;
    // Also clears entries of tests run on their caller's thread, which do not come through here. A
    // test whose objects still await release on the main thread keeps its entry until a later test
    // ends.
    m_shortcuts.remove_if([](const auto &weak) { return weak.expired(); });
    m_actionRuns.remove_if([](const auto &weak) { return weak.expired(); });
    m_idle.notify_all();
}

void QVTester::runShortcutInThread(const QVariantMap &payload)
{
    auto shortcut = prepareShortcut(payload);
    // The lambda is mutable so that the captured pointer can really be moved out; from a const
    // capture std::move would copy, leaving a reference to be dropped on this thread.
    startThread([this, shortcut]() mutable {
        runPreparedShortcut(shortcut);
        // Its objects were made on the main thread and hold Qt objects: they go there.
        qova::releaseOnMainThread(std::move(shortcut));
    });
}

void QVTester::runActionInThread(const QVariantMap &action)
{
    auto run = prepareAction(action);
    if (!run)
        return;
    startThread([this, run]() mutable {
        runPreparedAction(run);
        qova::releaseOnMainThread(std::move(run));
    });
}

void QVTester::testShortcut(const QVariantMap &payload)
{
    // Blocks the caller until the run is over, and is not counted in m_running, so waitUntilIdle()
    // does not wait for it.
    runPreparedShortcut(prepareShortcut(payload));
}

void QVTester::testAction(const QVariantMap &dictionary)
{
    if (auto run = prepareAction(dictionary))
        runPreparedAction(run);
}

std::shared_ptr<QVTestShortcut> QVTester::prepareShortcut(const QVariantMap &payload)
{
    auto shortcut = QVTestShortcut::testShortcutWithPayload(payload);
    // Claimed before it is registered: "stopshortcuts" from now on finds a run under way and
    // stops it, even before the test's thread has begun.
    if (!shortcut->claimTestRun())
        qCWarning(lcQVTester, "QVTester: the tested shortcut '%s' was running already", qPrintable(shortcut->name()));
    std::lock_guard lock(m_mutex);
    m_shortcuts.push_back(shortcut);
    return shortcut;
}

void QVTester::runPreparedShortcut(const std::shared_ptr<QVTestShortcut> &shortcut)
{
    qCInfo(lcQVTester, "QVTester runShortcutInThread '%s': %lld actions", qPrintable(shortcut->name()),
        static_cast<long long>(shortcut->actionsArray().size()));
    // Not through runObject: a tested shortcut runs although it is not active, and it is not
    // remembered as run last.
    shortcut->runClaimedTest();
    qCInfo(lcQVTester, "QVTester runShortcutInThread '%s' is over", qPrintable(shortcut->name()));
}

std::shared_ptr<QVActionRun> QVTester::prepareAction(const QVariantMap &dictionary)
{
    if (!classIsLoaded(dictionary)) {
        qCInfo(lcQVTester, "QVTester runActionInThread: class '%s' is not loaded; nothing to test",
            qPrintable(dictionary.value(QStringLiteral("actionclass")).toString()));
        return nullptr;
    }
    auto action = QVAction::actionWithDictionaryInLauncher(dictionary);
    if (!action)
        return nullptr;
    QVActionRun::Owner owner;
    // A lone action has no shortcut run that could forbid it to go on; it is stopped through the
    // run itself, by stopAllTests().
    owner.canGoRunning = [] {
        return true;
    };
    // The action is held weakly: the run holds its owner, and the action its run while it works.
    owner.canGoRunningAfterError = [weak = std::weak_ptr<QVAction>(action)](const QString &error) {
        const auto action = weak.lock();
        if (!action)
            return false;
        const int answer = QVUtility::sharedUtility()->runAlertPanelWithTitle(
            text("ActionErreur").arg(action->nameValue()), error, text("ArreterRaccourci"), text("ContinuerRaccourci"));
        // The run stops itself on false.
        return answer == QVHostServices::AlertSecondButton;
    };
    auto run = std::make_shared<QVActionRun>(action, std::move(owner));
    std::lock_guard lock(m_mutex);
    m_actionRuns.push_back(run);
    return run;
}

void QVTester::runPreparedAction(const std::shared_ptr<QVActionRun> &run)
{
    const auto &action = run->action();
    qCInfo(lcQVTester, "QVTester runActionInThread '%s'", qPrintable(action->nameValue()));
    // A test stopped before its thread began runs nothing.
    QVActionRun::Outcome outcome = QVActionRun::Outcome::Stopped;
    if (!run->isStopped()) {
        // No time limit: an action that never reports keeps this thread only.
        outcome = run->start() ? run->waitForReport(std::nullopt) : QVActionRun::Outcome::Failed;
    }
    // A test stopped on purpose ("stopshortcuts") shows no error.
    if (outcome == QVActionRun::Outcome::Failed) {
        QVUtility::sharedUtility()->runAlertPanelWithTitle(
            text("ActionErreur").arg(action->nameValue()), run->errorText(), text("OK"));
    }
    qCInfo(lcQVTester, "QVTester runActionInThread '%s' is over: %s", qPrintable(action->nameValue()),
        outcome == QVActionRun::Outcome::Succeeded     ? "succeeded"
            : outcome == QVActionRun::Outcome::Stopped ? "stopped"
                                                       : "failed");
}

// Strong references are collected under the lock and the stops are called after it is released, so
// a test that ends in the meantime can enter testEnded() without waiting for them. Tests already
// gone fail to lock and are skipped.
void QVTester::stopAllTests()
{
    std::vector<std::shared_ptr<QVShortcut>> shortcuts;
    std::vector<std::shared_ptr<QVActionRun>> runs;
    {
        std::lock_guard lock(m_mutex);
        for (const auto &weak : m_shortcuts) {
            if (auto shortcut = weak.lock())
                shortcuts.push_back(shortcut);
        }
        for (const auto &weak : m_actionRuns) {
            if (auto run = weak.lock())
                runs.push_back(run);
        }
    }
    for (const auto &shortcut : shortcuts)
        shortcut->forceStopRunning();
    for (const auto &run : runs)
        run->stop();
}

int QVTester::runningTests() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

bool QVTester::waitUntilIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // The count is checked again at each wake-up: with two tests running, the end of the first
    // brings it to 1 and the wait goes on. Returns true at once when nothing runs, and false if
    // tests are still counted at the timeout.
    return m_idle.wait_for(lock, timeout, [this] { return m_running == 0; });
}
