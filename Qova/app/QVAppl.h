#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <atomic>
#include <functional>

class QSocketNotifier;
class QVEngineBus;
#include "QVMissingDevicesWindow.h"
#include "QVWelcomeWindow.h"

/// The engine application: its start-up sequence, the single-instance rule, the keys held at
/// start, the reopen alert, the welcome and missing-devices windows, the quit sequence (on a
/// quit request, and on SIGTERM or SIGINT at log-out) and the last word on unhandled exceptions.
///
/// Single instance: the running engine owns the bus name org.qova.Qova (QVEngineBus). A second
/// copy finds the name taken, asks the first to show its reopen alert, and exits without the
/// quit sequence: its stores are empty and must not overwrite what the first one saves.
class QVAppl : public QApplication
{
    Q_OBJECT

public:
    /// Reads the modifier keys held now; the default asks the X server.
    using ModifierReader = std::function<Qt::KeyboardModifiers()>;

    /// Before the application object exists: false, with one line for the user in why, when
    /// Qt is to run on X11 and no X display can be opened (the engine cannot grab a key there).
    static bool canOpenDisplay(QString *why);
    /// Before anything touches the session bus: when none is named, names the user's bus if it
    /// has one and otherwise none at all, so that no bus daemon is started for the engine (the
    /// D-Bus library would start one that outlives it). Answers whether a bus is named.
    static bool settleSessionBus();

    QVAppl(int &argc, char **argv);
    ~QVAppl() override;

    static QVAppl *instance();

    /// The start-up sequence. False when the engine is not to run (a second copy, Option and
    /// Control held, no session bus): exit with launchExitCode() without exec().
    bool finishLaunching();
    int launchExitCode() const { return m_launchExitCode; }
    /// The quit sequence, then the event loop ends (at once when it is not running yet).
    void terminate();
    bool isTerminating() const { return m_terminating; }
    bool hasTerminated() const { return m_terminated; }

    /// The user opened the engine while it runs: asks whether to open the editor or quit.
    void applicationShouldHandleReopen();

    void showNewUserWindow();
    void showMissingDevices(const QVariantList &devices);
    QVWelcomeWindow *newUserWindow() const { return m_newUserWindow; }
    QVMissingDevicesWindow *missingDevicesWindow() const { return m_missingDevicesWindow; }

    /// Logs the exception, tells the user and offers the prefilled feedback mail.
    void reportException(const QString &reason);
    /// "mailto:<address>?subject=<subject>&body=<body>", each part percent-encoded (UTF-8).
    static QUrl feedbackMailUrl(const QString &reason);
    /// The text percent-encoded for a mail address: everything but the unreserved characters
    /// (and those in keep).
    static QByteArray stringForMail(const QString &text, const QByteArray &keep = {});

    /// "<name> <version> (<cpu architecture>)" of this system, for the log and for reports.
    static QString systemText();

    static bool TraceAppEng() { return s_traceAppEng; }
    static bool TraceMgrEng() { return s_traceMgrEng; }
    static bool TracePluginEng() { return s_tracePluginEng; }
    static bool TraceRun() { return s_traceRun; }

    static void setModifierReader(ModifierReader reader);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    void removeInterruptedWrites();
    bool takeBusName();
    void installSignalHandlers();
    void readDebugSwitches();
    void loadPlugIns();
    void readPreferences();

    static std::atomic<bool> s_traceAppEng;
    static std::atomic<bool> s_traceMgrEng;
    static std::atomic<bool> s_tracePluginEng;
    static std::atomic<bool> s_traceRun;

    int m_launchExitCode = 0;
    bool m_launched = false;
    bool m_terminating = false;
    bool m_terminated = false;
    bool m_reopenShowing = false;
    QVEngineBus *m_bus = nullptr;
    QSocketNotifier *m_signalNotifier = nullptr;
    QPointer<QVWelcomeWindow> m_newUserWindow;
    QPointer<QVMissingDevicesWindow> m_missingDevicesWindow;
};
