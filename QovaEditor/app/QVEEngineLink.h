#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <chrono>

class QDBusServiceWatcher;
class QTimer;

/// The editor's side of its link with the engine: the commands it posts ("QVEditorNotification"),
/// whether an engine runs (its bus name has an owner), the counted hot-key switch and the restart
/// of the engine.
///
/// Hot-key switch: every recorder (an editing window, a plug-in's key field) takes a hold while it
/// records and gives it back after. The first hold sends "deactivatekeycombo" YES, the last
/// release NO; an engine that takes its bus name while holds are taken gets YES again. The engine
/// turns its hot keys back on by itself when the editor's bus name goes away, so a crashed editor
/// never leaves them off.
///
/// Restart: the engine is asked to quit (its Quit method) and its name is followed; once the name
/// is gone the engine's program is started again. The wait is bounded (restartWait()) and never
/// blocks the event loop; when it ends with the engine still there, the user is asked whether to
/// end it (SIGTERM to the process owning the name).
///
/// Main thread only.
class QVEEngineLink : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kEngineService = "org.qova.Qova";
    static constexpr const char *kEngineObjectPath = "/org/qova/Qova";
    static constexpr const char *kEngineInterface = "org.qova.Qova";
    static constexpr const char *kEditorNotification = "QVEditorNotification";
    static constexpr std::chrono::milliseconds kRestartWait {10000};

    static QVEEngineLink &shared();

    /// Whether an engine owns its bus name now.
    static bool isEngineRunning();
    /// Posts one command to the engine; param0 only when valid.
    static bool sendCommand(const QString &word, const QVariant &param = {});

    // ---- Hot-key switch ----
    void deactivateKeyCombo();
    void activateKeyCombo();
    int hotKeyHolds() const { return m_holds; }

    // ---- Restart ----
    /// The engine's program ("Qova" beside the editor's bundle); empty when the editor does not
    /// lie in the engine's bundle.
    QString enginePath() const { return m_enginePath; }
    void setEnginePath(const QString &path) { m_enginePath = path; }
    std::chrono::milliseconds restartWait() const { return m_restartWait; }
    void setRestartWait(std::chrono::milliseconds wait) { m_restartWait = wait; }
    bool isRestarting() const { return m_restarting; }
    /// Starts a restart; returns at once. restartFinished() tells how it ended.
    void restartLauncher();

Q_SIGNALS:
    /// true when an engine was started again.
    void restartFinished(bool started);
    /// An engine took its bus name.
    void engineStarted();

private:
    QVEEngineLink();
    void engineNameGone();
    void waitTimedOut();
    void startEngine();
    void finishRestart(bool started);

    QDBusServiceWatcher *m_watcher;
    QTimer *m_restartTimer;
    QString m_enginePath;
    std::chrono::milliseconds m_restartWait {kRestartWait};
    int m_holds = 0;
    bool m_restarting = false;
    bool m_asked = false;
    quint32 m_enginePid = 0;
    QString m_engineOwner;
};
