/*
 * Runs the engine's life as a Qt application: checks for a display and a session bus, an ordered
 * start-up, and a single quit sequence. finishLaunching() claims the bus name before it loads
 * anything, so a second copy leaves early, then brings up plug-ins, managers, hooks and
 * preferences. Signals and the reopen alert's Quit button both end in terminate(), which leaves
 * the event loop; the destructor then releases what is left. Exceptions that escape event
 * handlers, or that end the program, are reported through one alert with an optional mail.
 */
#include "QVAppl.h"

#include "QVAlertService.h"
#include "QVApplLog.h"
#include "QVContextsManager.h"
#include "QVEditorLink.h"
#include "QVEngineBus.h"
#include "QVEngineFolders.h"
#include "QVEngineHooks.h"
#include "QVEngineStores.h"
#include "QVLaunchersManager.h"
#include "QVMenusManager.h"
#include "QVMissingDevicesWindow.h"
#include "QVPalettesManager.h"
#include "QVReport.h"
#include "QVRunnerInstall.h"
#include "QVUpdateChecker.h"
#include "QVUtility.h"
#include "QVWelcomeWindow.h"
#include "QVWorkspaceEvents.h"

#include <Bundle.h>
#include <BundleLoader.h>
#include <KeyText.h>
#include <NotificationCenter.h>
#include <PropertyList.h>
#include <QVActionClass.h>
#include <UserDefaults.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <exception>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

// Trace switches, off until readDebugSwitches() has run; atomic so that other threads can read
// them.
std::atomic<bool> QVAppl::s_traceAppEng {false};
std::atomic<bool> QVAppl::s_traceMgrEng {false};
std::atomic<bool> QVAppl::s_tracePluginEng {false};
std::atomic<bool> QVAppl::s_traceRun {false};

namespace {

// Read end, then write end. A signal handler may do almost nothing itself, so it writes a byte
// here and the event loop does the work.
int s_signalPipe[2] = {-1, -1};

// Runs in signal context: only async-signal-safe calls such as write() are allowed, so no logging,
// allocation or Qt.
void onQuitSignal(int signalNumber)
{
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // The interrupted code may be about to read errno, which write() can change.
    const int saved = errno;
    // The result can be ignored: if the pipe is full, the bytes waiting in it already wake the
    // reader.
    [[maybe_unused]] const auto written = ::write(s_signalPipe[1], &byte, 1);
    errno = saved;
}

// Empty until setModifierReader() is called; finishLaunching() then asks Qt for the keys held.
QVAppl::ModifierReader &modifierReader()
{
    static QVAppl::ModifierReader reader;
    return reader;
}

QString text(const char *key)
{
    return QVUtility::localized(QString::fromLatin1(key));
}

std::terminate_handler s_previousTerminate = nullptr;

void onTerminate()
{
    QString reason = QStringLiteral("unknown exception");
    if (auto current = std::current_exception()) {
        try {
            // Rethrowing is the only way to get at the text of an exception whose type is unknown
            // here. One not derived from std::exception keeps the default reason.
            std::rethrow_exception(current);
        } catch (const std::exception &e) {
            reason = QString::fromLocal8Bit(e.what());
        } catch (...) {
        }
    } else {
        reason = QStringLiteral("std::terminate called without an exception");
    }
    static std::atomic<bool> once {false};
    // Only the first call shows the alert. A later one, or one made while no QVAppl exists, just
    // logs, so a failure inside the report cannot start another report.
    if (!once.exchange(true) && QVAppl::instance())
        QVAppl::instance()->reportException(reason);
    else
        qCCritical(lcQVAppl, "QVAppl: unhandled exception: %s", qPrintable(reason));
    if (s_previousTerminate)
        s_previousTerminate();
    // A terminate handler must not return, so the program ends here if the previous handler is
    // absent or comes back.
    std::abort();
}

} // namespace

bool QVAppl::canOpenDisplay(QString *why)
{
    // Another platform chosen on purpose (offscreen for checks) needs no X server.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // For example "offscreen" passes at once, while an unset variable or "xcb" goes on to the
    // connection test.
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return true;
    const QByteArray display = qgetenv("DISPLAY");
    int screen = 0;
    // xcb_connect() returns a connection object even on failure, so the error must be asked for,
    // and the object released in both cases.
    xcb_connection_t *connection = xcb_connect(nullptr, &screen);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (error == 0)
        return true;
    if (why)
        *why = display.isEmpty()
            ? QStringLiteral("Qova: no X display (DISPLAY is not set); Qova works in an X11 session only")
            : QStringLiteral("Qova: cannot open the X display \"%1\"; Qova works in an X11 session only")
                  .arg(QString::fromLocal8Bit(display));
    return false;
}

// Must run before the first use of the session bus, because the address is read when the
// connection is made. Returns false when no bus was found.
bool QVAppl::settleSessionBus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    // The user's bus of a systemd session, which the library would also find.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // With XDG_RUNTIME_DIR=/run/user/1000 and an existing bus socket, the address becomes
    // unix:path=/run/user/1000/bus.
    if (!runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists()) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(runtime + QStringLiteral("/bus")));
        return true;
    }
    // An address of no transport: every connection fails at once instead of starting a daemon.
    // What the engine starts sees the same, rather than starting a daemon of its own.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    return false;
}

QVAppl::QVAppl(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Qova"));
    // The engine normally has no window open; otherwise closing its welcome window or an alert
    // could end it.
    setQuitOnLastWindowClosed(false);
    qova::UserDefaults::setSharedProgramName(QStringLiteral("Qova"));
    // Plug-ins reach the engine through its utility from the first moment they load, and every
    // alert of the start-up goes through it.
    QVHostServices::install(QVUtility::sharedUtility());
    // The old handler is kept because onTerminate() calls it after the report.
    s_previousTerminate = std::set_terminate(onTerminate);
}

QVAppl::~QVAppl()
{
    if (TraceAppEng())
        qCInfo(lcQVAppl, "QVAppl dealloc");
    // terminate() does this too; here it also covers a start-up that gave up before any quit
    // sequence.
    QVUtility::sharedUtility()->stopServingWorkers();
    // The objects give their hot keys and timers back while the application still exists;
    // the stores themselves outlive it.
    if (m_launched)
        QVEngineStores::current().resetAll();
    // The tray items outlive reloads of the menus, not the engine.
    QVEngineHooks::shared().statusItems->removeAllItems();
    QVHostServices::install(nullptr);
    // Both windows are created on first use, so either pointer may still be null, which delete
    // accepts.
    delete m_newUserWindow;
    delete m_missingDevicesWindow;
}

QVAppl *QVAppl::instance()
{
    // Null when there is no application object or when it is of another class, so callers outside
    // the engine must test it.
    return qobject_cast<QVAppl *>(QCoreApplication::instance());
}

void QVAppl::setModifierReader(ModifierReader reader)
{
    modifierReader() = std::move(reader);
}

QString QVAppl::systemText()
{
    return QStringLiteral("%1 (%2)").arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture());
}

void QVAppl::readDebugSwitches()
{
    auto &defaults = qova::UserDefaults::shared();
    s_traceAppEng = defaults.boolForKey(QStringLiteral("debugTraceAppEng"));
    s_traceMgrEng = defaults.boolForKey(QStringLiteral("debugTraceMgrEng"));
    s_tracePluginEng = defaults.boolForKey(QStringLiteral("debugTracePluginEng"));
    s_traceRun = defaults.boolForKey(QStringLiteral("debugTraceRun"));
}

// Returns true when the caller should enter the event loop. False means leave: the editor was
// opened instead, another copy owns the bus name, or the user quit during start-up. The order of
// the steps matters: nothing is loaded before the bus name is settled, and hooks are used only
// after the managers have been installed.
bool QVAppl::finishLaunching()
{
    auto bundle = qova::Bundle::mainBundle();
    auto &defaults = qova::UserDefaults::shared();
    auto &hooks = QVEngineHooks::shared();

    // Comes first so that the traces of the steps below obey the switches.
    readDebugSwitches();
    qCInfo(lcQVAppl, "%s v%s is running on %s",
        qPrintable(bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleExecutable")).toString()),
        qPrintable(bundle->version()), qPrintable(systemText()));
    if (TraceAppEng())
        qCInfo(lcQVAppl, "QVAppl finishLaunching");

    qova::KeyText::shared().setHost(qova::KeyText::Host::Engine);
    // The bundle is asked on each lookup instead of being captured, so the function holds no
    // pointer to it.
    qova::KeyText::shared().setStringLookup([](const QString &key, const QString &defaultValue) {
        return qova::Bundle::mainBundle()->localizedString(key, defaultValue);
    });

    // The editor is found inside the engine's bundle; ".qvex" files are given to it by the
    // desktop entry installed with the product, not at run time.
    qCInfo(lcQVAppl, "\nqova Engine: %s\nQova Editor: %s", qPrintable(bundle->bundlePath()),
        qPrintable(QVEditorLink::editorBundlePath()));

    // Option and Control held: open the editor and leave at once. Nothing is loaded yet, so the
    // quit sequence must not run: it would store empty next dates and quit the user's editor.
    const Qt::KeyboardModifiers held
        = modifierReader() ? modifierReader()() : QGuiApplication::queryKeyboardModifiers();
    if ((held & Qt::AltModifier) && (held & Qt::ControlModifier)) {
        qCInfo(lcQVAppl, "QVAppl: Option and Control held at start: opening the editor and quitting");
        QVEditorLink::NUEditor();
        m_launchExitCode = 0;
        return false;
    }

    // Settled before anything is loaded, so that a second copy quits without touching the stores
    // or hot keys.
    if (!takeBusName())
        return false;
    // Installed only once this copy is known to stay. A signal arriving during the rest of the
    // start-up waits in the pipe until an event loop runs.
    installSignalHandlers();

    // The first product version's converter has no counterpart on this system.
    if (TraceAppEng())
        qCInfo(lcQVAppl, "QVAppl: no data of a first product version to convert on this system");

    // The action framework registers the base class as it loads; make sure it is there before
    // any plug-in names it as its superclass.
    QVActionClass::baseClass();
    loadPlugIns();

    QVRunnerInstall::installInEngine();
    QVLaunchersManager::installInEngine();
    QVContextsManager::installInEngine();
    QVMenusManager::installInEngine();
    QVPalettesManager::installInEngine();
    QVWorkspaceEvents::installInEngine();
    QVEngineFolders::shared().readPrefs();
    removeInterruptedWrites();

    hooks.power->observeWorkspace();
    QVEditorLink::shared().start();
    hooks.power->registerForSleepNotifications();
    hooks.power->startFrontAppWatcher();
    hooks.hotKeys->installDownHotKeyHandler(true);
    hooks.hotKeys->installUpHotKeyHandler(true);
    hooks.contexts->activateUniversalContext();
    // A notification reaches only the observers registered when it is posted, so this follows the
    // installs and hooks above.
    qova::NotificationCenter::defaultCenter().post(QStringLiteral("BootNotification"));

    readPreferences();

    if (TraceAppEng())
        qCInfo(lcQVAppl, "QVAppl installBackupPlugin: no backup application to extend on this system");

    // Option alone, since Option with Control has already returned. Setting one key and removing
    // the other makes the tests below show the welcome window and, if devices are missing, their
    // window again.
    if (held & Qt::AltModifier) {
        defaults.setBool(true, QString::fromLatin1(QVEngineFolders::kNewUserWindowKey));
        defaults.removeObject(QString::fromLatin1(QVMissingDevicesWindow::kMissingWindowKey));
        defaults.synchronize();
    }
    const QVariantList missing = hooks.usb->missingDevices();
    if (!missing.isEmpty()) {
        // Only the presence of the key counts: even a stored false keeps the window away.
        if (!defaults.objectForKey(QString::fromLatin1(QVMissingDevicesWindow::kMissingWindowKey)).isValid())
            showMissingDevices(missing);
        else
            qCInfo(lcQVAppl, "ignoring/disabling %lld missing devices (hold option key on startup to see)",
                static_cast<long long>(missing.size()));
    }
    if (defaults.objectForKey(QString::fromLatin1(QVEngineFolders::kNewUserWindowKey)).isValid()) {
        // Removed and written out before the window shows, so it appears once even if the engine
        // is killed while it is open.
        defaults.removeObject(QString::fromLatin1(QVEngineFolders::kNewUserWindowKey));
        defaults.synchronize();
        showNewUserWindow();
    }
    hooks.keyCue->enableKeyCueSupport();

    QVUpdateChecker::shared().start();
    // From here on the destructor resets the stores; a start-up that stopped earlier has nothing
    // there to give back.
    m_launched = true;
    if (TraceAppEng())
        qCInfo(lcQVAppl, "QVAppl finishLaunching done");
    // An alert during start-up runs its own event loop, in which terminate() may complete. Its
    // exit() cannot stop a main loop that has not started, so the result tells the caller not to
    // enter it.
    return !m_terminated;
}

void QVAppl::removeInterruptedWrites()
{
    // A write cut short by a kill or a power cut leaves its hidden temporary file behind; only
    // the files this program writes, and only those no live writer holds.
    const QString folder = QVEngineFolders::shared().prefsPathForDataType(1);
    // No folder means nothing to sweep.
    if (folder.isEmpty())
        return;
    const int removed = qova::PropertyList::removeStaleTemporaryFiles(folder,
        {QString::fromLatin1(QVReport::kReportFileName), QString::fromLatin1(QVLaunchersManager::kDatesFileName),
            QString::fromLatin1(QVEditorLink::kHandOffFileName)});
    if (removed > 0)
        qCInfo(
            lcQVAppl, "QVAppl: %d temporary files of interrupted writes removed from %s", removed, qPrintable(folder));
}

// Returns true when this copy may go on: it got the name, or there is no bus to compete on.
// Returns false when the name could not be had, after trying to reach its owner.
bool QVAppl::takeBusName()
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Hot keys, launchers and menus work without it; the editor's commands and the other
        // programs' notifications do not reach the engine.
        qCWarning(lcQVAppl,
            "QVAppl: no session bus (%s); Qova runs without it: the editor cannot reach it and a second copy is "
            "not detected",
            qPrintable(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS") == QLatin1String("disabled:")
                    ? QStringLiteral("DBUS_SESSION_BUS_ADDRESS is not set and there is no user bus")
                    : bus.lastError().message()));
        return true;
    }
    const QString name = QString::fromLatin1(QVEngineBus::kServiceName);
    m_bus = new QVEngineBus(this);
    // Registered before the name, so that a program that sees the name appear also finds the
    // object behind it.
    bus.registerObject(QString::fromLatin1(QVEngineBus::kObjectPath), m_bus, QDBusConnection::ExportScriptableSlots);
    // Without queueing the request fails at once if the name is taken, and without replacement no
    // later copy can take it from this one.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        name, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return true;

    // Another engine runs: hand the user over to it and leave without touching anything.
    m_launchExitCode = 0;
    auto call = QDBusMessage::createMethodCall(name, QString::fromLatin1(QVEngineBus::kObjectPath),
        QString::fromLatin1(QVEngineBus::kInterface), QStringLiteral("Reopen"));
    // Waits at most 5 seconds. Any normal reply proves the owner alive; an error or a timeout
    // leads to the alert below.
    const QDBusMessage answer = bus.call(call, QDBus::Block, 5000);
    if (answer.type() == QDBusMessage::ReplyMessage) {
        qCInfo(lcQVAppl, "QVAppl: Qova is already running; it was asked to show itself and this copy quits");
        return false;
    }
    qCWarning(lcQVAppl, "QVAppl: the name %s is taken and its owner does not answer (%s); this copy quits",
        qPrintable(name), qPrintable(reply.isValid() ? answer.errorMessage() : reply.error().message()));
    QVUtility::sharedUtility()->runAlertPanelWithTitle(text("AutreVersionEnCours"), text("QuitterAvant"), text("OK"));
    return false;
}

void QVAppl::installSignalHandlers()
{
    // Non-blocking on both ends: the handler can never hang in write(), and the draining loop
    // stops when the pipe is empty. Close-on-exec keeps the pipe out of the programs the engine
    // starts.
    if (::pipe2(s_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcQVAppl, "QVAppl: no pipe for signals (%s); SIGTERM ends the engine without its quit sequence",
            strerror(errno));
        return;
    }
    m_signalNotifier = new QSocketNotifier(s_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        // Empties the pipe, so several signals cause one quit; byte keeps the last one read, which
        // is the one logged.
        while (::read(s_signalPipe[0], &byte, 1) == 1) { }
        qCInfo(lcQVAppl, "QVAppl: %s received (log-out or shut-down); quitting", byte == SIGINT ? "SIGINT" : "SIGTERM");
        terminate();
    });
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Lets interrupted system calls resume where the system allows it, instead of failing with
    // EINTR in unrelated code.
    action.sa_flags = SA_RESTART;
    // Set only after the pipe exists, so the handler never writes to descriptor -1.
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void QVAppl::loadPlugIns()
{
    const QString folder = qova::Bundle::mainBundle()->builtInPlugInsPath();
    const auto records = qova::BundleLoader::loadBundlesInFolder(folder);
    int loaded = 0;
    for (const auto &record : records) {
        // A plug-in that fails is only counted out; the others still load and the engine starts
        // with what it has.
        if (record.ok)
            ++loaded;
        if (TracePluginEng())
            qCInfo(lcQVAppl, "QVAppl plug-in %s: %s", qPrintable(record.path),
                record.ok ? qPrintable(QStringLiteral("class %1").arg(record.principalClass))
                          : qPrintable(record.reason));
    }
    qCInfo(lcQVAppl, "QVAppl: %d of %lld plug-ins loaded from %s", loaded, static_cast<long long>(records.size()),
        qPrintable(folder));
}

void QVAppl::readPreferences()
{
    const QString path
        = QDir(QVEngineFolders::shared().prefsPathForDataType(0)).filePath(QStringLiteral("Preferences.plist"));
    bool ok = false;
    QString error;
    const QVariantMap prefs = qova::PropertyList::readDictionaryFile(path, &ok, &error);
    if (!ok)
        qCWarning(lcQVAppl, "QVAppl: cannot read %s (%s); preferences taken as 0 and NO", qPrintable(path),
            qPrintable(error));

    // Turns a preference into a number: a missing key gives 0 silently, a value of another type
    // gives 0 with a warning. A stored string "5" therefore counts as 0, not 5.
    auto number = [&prefs](const char *key) -> QVariant {
        const QVariant value = prefs.value(QString::fromLatin1(key));
        if (!value.isValid())
            return QVariant(0);
        switch (value.metaType().id()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return value;
        default:
            qCWarning(lcQVAppl, "QVAppl: %s in Preferences.plist is not a number or a boolean; taken as 0", key);
            return QVariant(0);
        }
    };
    // The same fallback serves all the types: 0 becomes a delay of 0.0, false or 0 days.
    QVEngineHooks::shared().palettes->setDeactivateDelay(number("PAPaletteDeactivatedDelay").toDouble());
    QVUpdateChecker::shared().applyPreferencesAtStart(number("GECheckUpdate").toBool());
    QVEditorLink::shared().setDeactivateKeyComboAtStart(number("GEDeactivateKeyCombo").toBool());
    QVReport::shared().setReportEachItem(number("GEReportEachItem").toBool());
    QVReport::shared().setDaysSaveReport(number("GEDaysSaveReport").toInt());
}

void QVAppl::terminate()
{
    // The sequence below runs the event loop, so a second signal or Quit can arrive in the middle
    // of it; it must not start over.
    if (m_terminating)
        return;
    m_terminating = true;
    if (TraceAppEng())
        qCInfo(lcQVAppl, "QVAppl terminate");
    auto &hooks = QVEngineHooks::shared();
    // Stopped first, before the rest of the quit sequence starts.
    QVEditorLink::shared().stop();
    // The quit sequence below runs the event loop: a reload finishing then must not bring
    // launchers back after they have stored their dates.
    QVEngineFolders::shared().dropBackgroundReads();

    hooks.launchers->terminateApp();
    if (QVEditorLink::isEditorRunning()) {
        qCInfo(lcQVAppl, "Quiting Qova and Terminating Qova Editor");
        QVEditorLink::shared().quiteEditor();
    }
    hooks.power->beforeShutdown();
    hooks.keyCue->disableKeyCueSupport();

    QVUtility::sharedUtility()->stopServingWorkers();
    QVReport::shared().waitForWriters();
    if (TraceAppEng())
        qCInfo(lcQVAppl, "QVAppl terminate done");
    // Unlike m_terminating, which is set on entry, this means the sequence is complete;
    // finishLaunching() returns it negated.
    m_terminated = true;
    QCoreApplication::exit(0);
}

void QVAppl::applicationShouldHandleReopen()
{
    // The alert runs the event loop, so another reopen request can come in while it is open; the
    // flag keeps a second alert from stacking on the first.
    if (m_reopenShowing || m_terminating)
        return;
    m_reopenShowing = true;
    const int answer = QVUtility::sharedUtility()->runAlertPanelWithTitle(
        text("QovaRunning"), text("WhatToDo"), text("Edit"), text("Annuler"), text("Quit"));
    m_reopenShowing = false;
    // Edit opens the editor and Quit ends the engine; Annuler, the second button, matches neither
    // test and leaves everything as it was.
    if (answer == QVHostServices::AlertFirstButton)
        QVEditorLink::NUEditor();
    else if (answer == QVHostServices::AlertThirdButton)
        terminate();
}

void QVAppl::showNewUserWindow()
{
    if (TraceAppEng())
        qCInfo(lcQVAppl, "QVAppl showNewUserWindow");
    // Created once and reused on later calls; the destructor deletes it.
    if (!m_newUserWindow)
        m_newUserWindow = new QVWelcomeWindow;
    m_newUserWindow->showInFront();
}

void QVAppl::showMissingDevices(const QVariantList &devices)
{
    if (!m_missingDevicesWindow)
        m_missingDevicesWindow = new QVMissingDevicesWindow;
    m_missingDevicesWindow->showMissingDevices(devices);
}

QByteArray QVAppl::stringForMail(const QString &text, const QByteArray &keep)
{
    // Percent-encodes the UTF-8 text except for the characters in keep: "a b&c" becomes
    // "a%20b%26c", so an & in the text cannot end a mail field.
    return QUrl::toPercentEncoding(text, keep);
}

QUrl QVAppl::feedbackMailUrl(const QString &reason)
{
    const QString version = qova::Bundle::mainBundle()->version();
    const QByteArray address = stringForMail(text("FeedbackAddress"), "@");
    const QByteArray subject = stringForMail(text("ExceptionSubject").arg(version));
    // The three values go in with one arg() call, so a "%1" inside the exception's own text is not
    // replaced in turn.
    const QByteArray body = stringForMail(text("ExceptionMessage").arg(version, systemText(), reason));
    // The parts are already encoded, so the URL is taken as encoded; encoding it again would turn
    // each % into %25.
    return QUrl::fromEncoded("mailto:" + address + "?subject=" + subject + "&body=" + body, QUrl::StrictMode);
}

void QVAppl::reportException(const QString &reason)
{
    qCCritical(lcQVAppl, "QVAppl: unhandled exception: %s", qPrintable(reason));
    // Exceptions may end threads at the same time; one alert at a time is enough.
    static std::atomic<bool> reporting {false};
    // An exception arriving while the alert is open has been logged above and gets no alert of its
    // own.
    if (reporting.exchange(true))
        return;
    const int answer = QVUtility::sharedUtility()->runAlertPanelWithTitle(
        text("ExceptionOccur"), text("ReportException"), text("SendReport"), text("Annuler"));
    // The mail program is opened only for the first button; the warning appears only if that
    // opening fails.
    if (answer == QVHostServices::AlertFirstButton && !QDesktopServices::openUrl(feedbackMailUrl(reason)))
        qCWarning(lcQVAppl, "QVAppl: the desktop has no mail program for the report");
    reporting = false;
}

// Qt delivers events through here, and an exception must not travel on through its event loop. It
// is reported, the event counts as not handled, and the engine keeps running.
bool QVAppl::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        reportException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportException(QStringLiteral("unknown exception"));
    }
    return false;
}
