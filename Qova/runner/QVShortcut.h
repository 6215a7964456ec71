#pragma once

#include "QVLaunchable.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QVAction;
class QVActionRun;
class QVLauncher;
class QVShortcut;

/// How shortcuts find the contexts they name and learn when those become active. The contexts
/// part of the engine installs its own; until then the universal context (ID 0) is the only
/// context there is, always active: a shortcut with an active reference to it is active from
/// the moment it is read, the others never are.
class QVShortcutContexts
{
public:
    virtual ~QVShortcutContexts();
    /// The shortcut has been read: link it to the contexts of its active references (IDs in
    /// order) and activate it (setObjectActivated) for each of them that is active. Main thread.
    virtual void linkShortcut(QVShortcut &shortcut, const QList<quint32> &contextIDs);
    /// The shortcut leaves its store: unlink it from its contexts. Main thread.
    virtual void unlinkShortcut(QVShortcut &shortcut, const QList<quint32> &contextIDs);

    static std::shared_ptr<QVShortcutContexts> current();
    /// Installs the contexts part (null goes back to the universal context alone).
    static void install(std::shared_ptr<QVShortcutContexts> contexts);
};

/// A shortcut armed in the running engine, read from a shortcut dictionary of "Shortcuts.plist":
/// its actions with their run parameters ("runrepeatnum", "runrepeatpause") and result
/// parameters ("resultsuccess", "resultfailing", "resultdelay"), its own repeat parameters, its
/// launchers and its contexts.
///
/// A run (runObject) goes on a thread of its own, which keeps the shortcut alive; each action
/// runs on a thread of its own with its own runner object (QVActionRun), waited for with the
/// action's runDelay() or, when that is 0, the reference's "resultdelay". At that limit the
/// action counts as failed and the run goes on, while the action itself runs on to its end
/// (its late report is dropped); a stop result or an explicit stop ends it. Result codes:
/// 0 continue, 1 report line and continue, 2 alert and continue, 3 stop, 4 report line and stop,
/// 5 alert and stop, 6 alert offering stop / continue / stop and edit; any other code does
/// nothing. "Stop" ends the current pass only; a repeating shortcut starts its next pass. A
/// second trigger while it runs, or forceStopRunning(), ends the run after the action under
/// way; that action is told to stop (QVActionRunner's stop handlers), so a blocking one ends
/// at once, and an action ended that way applies no result: a stop is not a failure.
///
/// Thread use: reading, activation, the store's calls and the launchers' calls on the main
/// thread; runObject() and the stop calls from any thread.
class QVShortcut : public QVLaunchable, public std::enable_shared_from_this<QVShortcut>
{
public:
    static constexpr int kIconSize = 32;

    /// Reads the dictionary, resolving its actions in the actions store, its launchers in the
    /// launchers manager; links itself to its launchers and contexts. Main thread.
    static std::shared_ptr<QVShortcut> shortcutWithDictionaryInLauncher(const QVariantMap &dictionary);
    /// Where a shortcut built aside finds the objects its references name.
    struct References
    {
        std::function<std::shared_ptr<QVAction>(quint32)> action;
        std::function<std::shared_ptr<QVLauncher>(quint32)> launcher;
    };
    /// Reads the dictionary as shortcutWithDictionaryInLauncher() does, resolving its references
    /// with references and linking itself to nothing: the objects in use are not touched. Any
    /// thread.
    static std::shared_ptr<QVShortcut> shortcutBuiltAside(const QVariantMap &dictionary, const References &references);
    /// A shortcut built aside takes its place: it links itself to its launchers and contexts
    /// (and so is activated and arms its keys). Main thread, once.
    void linkBuiltAside();
    /// Only shortcutWithDictionaryInLauncher() can name the key: std::make_shared reaches this
    /// constructor, nobody else.
    class MadeHere
    {
        friend class QVShortcut;
        MadeHere() = default;
    };
    explicit QVShortcut(MadeHere);
    ~QVShortcut() override;
    QVShortcut(const QVShortcut &) = delete;
    QVShortcut &operator=(const QVShortcut &) = delete;

    // ---- Identity ----
    quint32 shortcutID() const { return m_id; }
    quint32 IDValue() const override { return m_id; }
    bool IDIsEqual(quint32 id) const { return m_id == id; }
    QString name() const { return m_name; }
    QString nameValue() const override { return m_name; }
    bool nameIsEqual(const QString &name) const { return m_name == name; }
    QImage imageValue() const { return m_image; }
    QImage imageValueWithSize(int size) const;
    /// "QVShortcut (<address>) { ID <id>, Name:'<name>' Launcher(s)<launchers>}" for traces.
    QString description() const;
    static QImage defaultIcon();

    // ---- What was read ----
    /// The actions of the active references, in order (an action twice when referred to twice).
    std::vector<std::shared_ptr<QVAction>> actionsArray() const;
    QList<std::shared_ptr<QVLauncher>> launchersArray() const;
    /// The IDs of the active context references, in order (resolved by QVShortcutContexts).
    const QList<quint32> &contextIDs() const { return m_contextIDs; }
    int runRepeatNum() const { return m_runRepeatNum; }
    double runRepeatPause() const { return m_runRepeatPause; }
    bool runActivatedFirst() const { return m_runActivatedFirst; }
    bool runActivatedAll() const { return m_runActivatedAll; }
    /// The key code value of the first hot-key launcher, or nothing.
    std::optional<int> keycodeNumOfLauncher() const;

    // ---- Activation (contexts) ----
    void setObjectActivated(bool activated) override;
    bool isActive() const override { return m_isActivated; }
    bool validateMenuItem() const { return m_isActivated; }
    int activatedCount() const { return m_activatedCount; }
    /// A palette button that shows this shortcut: enabled while the shortcut is active.
    void addButton(QWidget *button);

    // ---- Running ----
    /// Starts a run, or stops the one under way. Nothing while the shortcut is inactive.
    void runObject() override;
    void runCommand() { runObject(); }
    /// The run thread's body, on the calling thread: used by runObject()'s thread and by the
    /// tester. Returns when the run is over. Nothing when a run is under way already.
    void runObjectInThread();
    /// A run is under way and may go on.
    bool canGoRunning() const { return m_goRunning; }
    /// The run thread has not ended yet (also while it is being stopped).
    bool isRunning() const override { return m_running; }
    /// Ends the current pass after the action under way.
    void stopRunning();
    /// Ends the run after the action under way (second trigger, "stopshortcuts"); the action
    /// under way is told to stop, and so are actions of this shortcut that outlived their time
    /// limit and still run.
    void forceStopRunning();
    /// Some action of this shortcut outlived its time limit and has not ended yet.
    bool hasLingeringRuns() const;
    /// An action asks after a failed step: alert with stop / continue / stop and edit.
    bool canGoRunningAfterError(const QString &error, const std::shared_ptr<QVAction> &action);
    /// Waits until no run is under way; false when the timeout passed first.
    bool waitUntilIdle(std::chrono::milliseconds timeout);
    int runnedActionIndex() const { return m_runnedActionIndex; }
    int lastRunnedActionIndex() const { return m_lastRunnedActionIndex; }
    /// How many runs have ended since the shortcut was read.
    int finishedRuns() const { return m_finishedRuns; }

    // ---- Store ----
    /// Leaves its launchers' and contexts' lists of linked objects. Main thread.
    void beforeDealloc();

    // QVLaunchable
    LaunchableKind launchableKind() const override { return LaunchableKind::Shortcut; }
    void removeAuxObjects(const QList<QVAuxObject *> &) override { }

protected:
    QVShortcut();
    /// Reads name, ID, icon and run parameters; the action references are resolved by
    /// actionForReference(). Launchers and contexts are read only when linkToLaunchers.
    void readDictionary(const QVariantMap &dictionary, bool linkToLaunchers, const References *references = nullptr);
    /// The action a reference names: the actions store's by default.
    virtual std::shared_ptr<QVAction> actionForReference(quint32 actionID) const;
    /// Whether a trigger may start a run (the tester starts its shortcuts directly).
    virtual bool recordsLastRun() const { return true; }

private:
    enum class ActionOutcome { Succeeded, Failed, TimedOut };
    struct ResultParams
    {
        int success = 0;
        int failing = 0;
        double delay = 0;
    };
    // One active action reference, its parameters read once.
    struct ActionRef
    {
        std::shared_ptr<QVAction> action;
        int repeat = 0;
        double pause = 0;
        ResultParams result;
    };

    /// Marks a run as under way; false when one is already.
    bool claimRun();
    void runClaimed();
    /// One pass; answers whether any action was run.
    bool runActions();
    bool runOneActionInDelay(const std::shared_ptr<QVAction> &action, double limit, const ResultParams &params);
    void interpretActionResult(int code, const std::shared_ptr<QVAction> &action, ActionOutcome outcome,
        const QString &error, double resultDelay);
    QString statusText(ActionOutcome outcome, const QString &error, double resultDelay) const;
    void stopAndEdit(const std::shared_ptr<QVAction> &action, bool logMissingEditor);
    /// Waits seconds, or less when the run is stopped (force only: a stop result lets the pause
    /// of the pass run out). True when the wait ran out.
    bool pause(double seconds, bool endOnStopResult);
    /// Resolves the launcher references; links the shortcut to them unless built aside.
    void linkLaunchers(const QVariantList &references, const References *aside);
    void linkToResolvedLaunchers();

    // Larger members first, then the small ones packed together: a shortcut is kept for each of
    // the user's shortcuts.
    QString m_name;
    QImage m_image;
    std::vector<ActionRef> m_refs;
    std::vector<std::weak_ptr<QVLauncher>> m_launchers;
    QList<quint32> m_contextIDs;
    double m_runRepeatPause = 0;
    QList<QPointer<QWidget>> m_buttons;
    quint32 m_id = 0;
    int m_runRepeatNum = 0;
    std::atomic<int> m_activatedCount {0};
    std::atomic<int> m_runnedActionIndex {-1};
    std::atomic<int> m_lastRunnedActionIndex {-1};
    std::atomic<int> m_finishedRuns {0};
    bool m_linked = false;
    bool m_runActivatedFirst = false;
    bool m_runActivatedAll = false;
    bool m_firstActivated = true;
    std::atomic<bool> m_isActivated {false};
    std::atomic<bool> m_running {false};
    std::atomic<bool> m_goRunning {false};
    std::atomic<bool> m_forceStop {false};

    // Guards the current action run and wakes pauses and idle waits when the run is stopped.
    mutable std::mutex m_runMutex;
    std::condition_variable m_runChanged;
    std::shared_ptr<QVActionRun> m_currentRun;
    // Runs given up at their time limit that may still be under way.
    std::list<std::weak_ptr<QVActionRun>> m_lingeringRuns;

    friend class QVTestShortcut;
};
