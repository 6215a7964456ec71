#pragma once

#include <NotificationCenter.h>

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <chrono>
#include <functional>

/// The engine's side of the editor protocol: the commands the editor sends as the distributed
/// notification "QVEditorNotification" {"action": word, "param0": argument}, and what the engine
/// does to the editor (open it, hand it an action to edit, ask it to quit).
///
/// Commands are obeyed only from processes of the engine's own Unix user (the distributed
/// centre drops the others and logs them). A command whose "param0" is missing or of the wrong
/// type is logged and ignored; it is never read as 0 or NO.
///
/// The editor is running when its bus name kEditorServiceName has an owner; the engine asks it to
/// quit with the method Quit of kEditorInterface at kEditorObjectPath.
class QVEditorLink : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kEditorNotification = "QVEditorNotification";
    static constexpr const char *kLauncherNotification = "QVLauncherNotification";
    static constexpr const char *kEditorServiceName = "org.qova.QovaEditor";
    static constexpr const char *kEditorObjectPath = "/org/qova/QovaEditor";
    static constexpr const char *kEditorInterface = "org.qova.QovaEditor";
    /// The editor's bundle inside the engine's bundle.
    static constexpr const char *kEditorBundle = "Contents/MacOS/Qova Editor.app";
    static constexpr const char *kEditorName = "Qova Editor";
    static constexpr const char *kHandOffFileName = "objecttoedit.plist";
    static constexpr std::chrono::milliseconds kEditorQuitLimit {5000};

    /// The engine's link, living in the main thread. Main thread only, except
    /// deactivateKeyCombo().
    static QVEditorLink &shared();

    /// Starts obeying "QVEditorNotification" (on the default distributed centre, whose check of
    /// the sender's user is set to this process's user here).
    void start();
    /// Stops obeying commands (the engine is quitting).
    void stop();
    bool isListening() const;

    /// Obeys one command (what arrives on the bus lands here).
    void editorNotification(const QVariantMap &userInfo);
    /// "updateobjects": reads the six object files on a worker thread; then, on the main thread,
    /// stores the next dates of the date launchers, swaps the new objects in, activates the
    /// universal context again, checks the status items and calls whenLoaded. Returns at once.
    void updateObjects(std::function<void()> whenLoaded = {});

    /// The hot keys are suspended while the editor records keys.
    bool deactivateKeyCombo() const { return m_deactivateKeyCombo; }
    /// The starting value ("GEDeactivateKeyCombo"): nothing is switched at start.
    void setDeactivateKeyComboAtStart(bool value) { m_deactivateKeyCombo = value; }

    static QString editorBundlePath();
    static QString editorExecutablePath();
    /// Whether an editor owns its bus name.
    static bool isEditorRunning();
    /// Opens the editor: starts its program (a running editor, finding its name taken, brings
    /// itself to the front). False, with a log line, when the editor's bundle or program is
    /// missing or cannot be started.
    static bool NUEditor();
    /// Opens the action in the editor: a running editor is told with "QVLauncherNotification"
    /// {"action": "editaction", "param0": id}; otherwise "objecttoedit.plist" is written into the
    /// objects folder and the editor is started. Nothing when the editor's bundle is missing.
    /// False when nothing could be handed over.
    static bool handActionToEditor(quint32 actionID);
    /// Asks a running editor to quit and waits, running the event loop, until its bus name goes
    /// away or the limit has passed. True when the editor has gone (or was not running).
    bool quiteEditor(std::chrono::milliseconds limit = kEditorQuitLimit);

private:
    QVEditorLink() = default;
    void setDeactivateKeyCombo(bool value);

    qova::ObserverToken m_token;
    class QDBusServiceWatcher *m_editorWatcher = nullptr;
    bool m_listening = false;
    std::atomic<bool> m_deactivateKeyCombo {false};
};
