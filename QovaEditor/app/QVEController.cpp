/*
 * Creates the editor's parts, joins them to the services shared by the whole process and passes
 * commands on to the part that does the work. Construction installs those services and hooks, and
 * destruction takes them back. Between the two, the viewers must be set before finishLaunching(),
 * which loads the plug-ins, creates the window, reads the files, fills the menus and connects the
 * engine in that order. Many of the remaining methods are one-line forwards, so that menus, views
 * and other parts need to know just this class.
 */
#include "QVEController.h"

#include "QVEAppLog.h"
#include "QVEApplicationMenus.h"
#include "QVEAuthorization.h"
#include "QVEAuthorizationCommands.h"
#include "QVEEditorHost.h"
#include "QVEEngineLink.h"
#include "QVEEngineRequests.h"
#include "QVEFeedbackMail.h"
#include "QVEHelp.h"
#include "QVEKeyRouter.h"
#include "QVEMainViewer.h"
#include "QVEMainWindow.h"
#include "QVEPluginInventory.h"
#include "QVEPreferencesEditor.h"
#include "QVEPromptService.h"
#include "QVEReportWindow.h"
#include "QVEShellServices.h"
#include "QVEStartupChecks.h"
#include "QVEUndoRouting.h"
#include "QVEUnsavedChanges.h"
#include "QVEUsersMenu.h"
#include "QVEWindowMenu.h"

#include <NotificationCenter.h>
#include <QVActionEditorController.h>
#include <QVEFileDrops.h>
#include <QVEFiles.h>
#include <QVEHooks.h>
#include <QVEImporter.h>
#include <QVEMenusManager.h>
#include <QVENotifications.h>
#include <QVEPalettesManager.h>
#include <QVEStrings.h>
#include <QVHostServices.h>
#include <QVScreenPoint.h>
#include <UserDefaults.h>

#include <QApplication>
#include <QFileInfo>
#include <QSessionManager>

QVETestableWindow::~QVETestableWindow() = default;

namespace {

// Not an owner: the constructor sets it and the destructor clears it if it still points to the
// same controller.
QVEController *g_controller = nullptr;

} // namespace

QVEController::QVEController(const QString &editorBundlePath, QObject *parent)
    : QObject(parent)
    , m_editorBundlePath(editorBundlePath)
    , m_host(std::make_shared<QVEEditorHost>())
    , m_shell(std::make_shared<QVEShellServices>(this))
    , m_plugins(std::make_unique<QVEPluginInventory>())
    , m_mail(std::make_unique<QVEFeedbackMail>(editorBundlePath))
    , m_unsaved(std::make_unique<QVEUnsavedChanges>(*this))
    , m_authorizationCommands(std::make_unique<QVEAuthorizationCommands>(*this))
    , m_requests(std::make_unique<QVEEngineRequests>())
    , m_windowMenu(std::make_unique<QVEWindowMenu>(*this))
    , m_menus(std::make_unique<QVEApplicationMenus>(*this))
{
    // The members above are already built by now, so their constructors must not rely on shared()
    // giving this controller.
    g_controller = this;
    // A static initialiser runs once per process, so a second controller does not add the string
    // table again.
    static const bool tableAdded = [] {
        QVEStrings::addTable(QStringLiteral("EditorApp"));
        return true;
    }();
    Q_UNUSED(tableAdded);
    connect(m_mail.get(), &QVEFeedbackMail::openingURL, this, &QVEController::openingURL);
    QVHostServices::install(m_host);
    QVScreenPoint::installPicker(&QVEEditorHost::pickScreenPoint);
    QVEWindowServices::install(m_shell);
    m_host->setHelpHandler([this](const QString &subject) { showHelpWithSubject(subject); });
    // The action views ask whether the engine is authorised and may ask to grant it.
    QVActionEditorController::setAuthorization({[this] { return isAuthenticated(); },
        [this] {
            setAdminAuthorizations();
        }});
    QVEKeyRouter::shared().install();
    // Gives the link the path as found at this moment; it is empty when there is no engine beside
    // the editor.
    QVEEngineLink::shared().setEnginePath(enginePath());
    // The session's end is announced by a GUI application. With a plain QCoreApplication, or none,
    // the cast gives null and commitData() is not connected.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, &QVEController::commitData);
    }
}

QVEController::~QVEController()
{
    // Goes first because the installed functions capture this controller and must not be called
    // while it is being taken apart.
    QVActionEditorController::setAuthorization({});
    // Deleted by hand while the menus, the unsaved-changes part and the other members still exist;
    // they are destroyed only after this body has run.
    delete m_mainWindow;
    // The engine is no longer listened to, and the report window goes.
    m_requests.reset();
    // Takes back only what is still its own. If another controller has installed its host since,
    // that host and the screen picker stay in place; the window services and g_controller are
    // treated the same way below.
    if (QVHostServices::current() == m_host) {
        QVHostServices::install(nullptr);
        QVScreenPoint::installPicker(nullptr);
    }
    if (QVEWindowServices::current() == m_shell)
        QVEWindowServices::install(nullptr);
    if (g_controller == this)
        g_controller = nullptr;
}

QVEController *QVEController::shared()
{
    return g_controller;
}

// Call this before finishLaunching(), which hands the viewers to the main window's constructor.
void QVEController::setViewers(
    std::shared_ptr<QVEContextsViewer> contexts, std::array<std::shared_ptr<QVEMainViewer>, 3> lists)
{
    m_contexts = std::move(contexts);
    m_lists = std::move(lists);
}

// For "/opt/q/Editor.app" the folder is "/opt/q" and the engine "/opt/q/Qova". A trailing slash
// would make the bundle itself the folder, so the path must not end in one. The file is looked for
// at each call, and an empty result means that there is no engine to run or authorise.
QString QVEController::enginePath() const
{
    if (m_editorBundlePath.isEmpty())
        return {};
    // The editor's bundle lies in the folder of the engine's program.
    const QString engine = QFileInfo(m_editorBundlePath).absolutePath() + QStringLiteral("/Qova");
    return QFileInfo(engine).isFile() ? engine : QString();
}

// Runs once, after setViewers(). The steps depend on each other, so a new one has to go after
// those that create what it uses.
void QVEController::finishLaunching()
{
    m_plugins->load(m_editorBundlePath);
    // Every store exists before the files are read, so that each kind's file is read.
    QVEMenusManager::sharedManager();
    QVEPalettesManager::sharedManager();
    // Created before the files are read and before the menus are built, as the menus go into this
    // window's menu bar.
    m_mainWindow = new QVEMainWindow(m_contexts, m_lists);
    m_unsaved->installCloseHandlers();
    QVEFiles::shared().readPrefs();
    // Follows the reading directly, before the window is displayed and the user can change
    // anything.
    m_unsaved->snapshotSavedState();
    installEditingWindows();
    m_menus->build(m_mainWindow->menuBar());
    m_mainWindow->display();
    warnDamagedPreferences();
    QVEStartupChecks::seedUpdateCheckDefaults();
    m_requests->connectEngine();
    // Needs the menus built above: without the "MIAuthenticate" action, updateItem() would return
    // without setting its text. The question to polkit runs on its own thread, so the launch goes
    // on meanwhile.
    offerAuthorizationOnce();
    if (qova::UserDefaults::shared().boolForKey(QStringLiteral("debugTraceUSB")))
        qCInfo(lcEditorApp, "launcher path: %s", qPrintable(enginePath()));
    QVEStartupChecks::openHandedOffActions();
    QVEStartupChecks::warnHotkeyConflicts();
    // Posted last, when the window, the menus and the engine connection are in place for whoever
    // listens.
    auto &center = qova::NotificationCenter::defaultCenter();
    center.post(QVENotifications::kUpdateShortcuts);
    center.post(QVENotifications::kUpdateMenus);
    center.post(QVENotifications::kUpdatePalettes);
}

const std::vector<qova::BundleLoadRecord> &QVEController::pluginRecords() const
{
    return m_plugins->records();
}

// Gives nullptr for an unknown name and before build() has added the commands, so callers must
// test the result.
QAction *QVEController::action(const QString &name) const
{
    return m_menus->action(name);
}

void QVEController::warnDamagedPreferences()
{
    QVEStartupChecks::warnDamagedPreferences();
}

QVEReportWindow *QVEController::reportWindow()
{
    return m_requests->reportWindow();
}

bool QVEController::MIUpdateNow()
{
    return m_unsaved->save();
}

void QVEController::MIStopShortcuts()
{
    QVEEngineLink::sendCommand(QStringLiteral("stopshortcuts"));
}

void QVEController::updateCheckItem()
{
    m_menus->updateCheckItem();
}

void QVEController::MICheckVersion()
{
    QVEEngineLink::sendCommand(QStringLiteral("updatecheck"));
}

// Built at first use and kept, with the main window as its parent. The functions in its shell
// capture this controller and look things up when called, not when the editor is built.
QVEPreferencesEditor *QVEController::preferencesEditor()
{
    if (m_preferences)
        return m_preferences;
    m_preferences = new QVEPreferencesEditor(m_mainWindow);
    QVEPreferencesEditor::Shell shell;
    shell.restartAndQuit = [this] {
        // The engine restarts first; then the editor quits through its close question, so
        // unsaved objects are asked about, not lost.
        auto done = std::make_shared<QMetaObject::Connection>();
        *done = connect(&QVEEngineLink::shared(), &QVEEngineLink::restartFinished, this, [this, done](bool) {
            // Makes the handler run once. Without it a later restart, such as the one after a
            // grant, would close the window too. The connection is kept in shared memory because
            // the lambda is created before connect() returns the handle. The signal's bool is
            // ignored, so the editor closes whatever the restart reported.
            disconnect(*done);
            if (m_mainWindow)
                m_mainWindow->close();
            else
                QCoreApplication::quit();
        });
        // Called after the connection is made, so that restartFinished cannot be missed even if it
        // comes at once.
        restartLauncher();
    };
    shell.checkVersion = [this] {
        // A command sent now would have no engine to carry it out, so the user is told instead of
        // being left waiting for a result.
        if (!QVEEngineLink::isEngineRunning()) {
            QVHostServices::current()->runAlertPanel(QVEStrings::text("VerifierVersion", "Check for Updates"),
                QVEStrings::text("MoteurArreteVersion",
                    "The engine is not running, so it cannot check now. It checks at its next start when checking is "
                    "on."),
                QVEStrings::text("OK", "OK"));
            return;
        }
        MICheckVersion();
    };
    shell.enginePath = [this] {
        return enginePath();
    };
    shell.makeSharedFolder = [this](const QString &folder, QString *reason) {
        // Fetched at each call because setAuthorization() may have replaced the object since.
        // Without one the answer is false and reason is left untouched.
        QVEAuthorization *authorization = m_authorizationCommands->authorization();
        return authorization && authorization->makeSharedFolder(folder, reason) == QVEAuthorization::Outcome::Done;
    };
    m_preferences->setShell(shell);
    return m_preferences;
}

void QVEController::MIPreferences()
{
    preferencesEditor()->editPreferences();
}

void QVEController::MIShowReport()
{
    reportWindow()->showReport();
}

void QVEController::cleanReport()
{
    reportWindow()->cleanReport();
}

void QVEController::MIImport()
{
    QVEImporter::sharedImporter().tryImport();
}

void QVEController::MINewMenu()
{
    // Without a window or a selected context, the menu is created with no context given.
    if (const auto context = m_mainWindow ? m_mainWindow->selectedContextDict() : std::nullopt)
        QVEMenusManager::sharedManager().newMenuWithContexts({*context});
    else
        QVEMenusManager::sharedManager().newMenu();
}

void QVEController::MINewPalette()
{
    // Follows the same rule as MINewMenu().
    if (const auto context = m_mainWindow ? m_mainWindow->selectedContextDict() : std::nullopt)
        QVEPalettesManager::sharedManager().newPaletteWithContexts({*context});
    else
        QVEPalettesManager::sharedManager().newPalette();
}

// The end of the restart is reported by the link's restartFinished signal, which the preferences'
// restart-and-quit waits for. Granting and withdrawing the authorisation also come here.
void QVEController::restartLauncher()
{
    QVEEngineLink::shared().restartLauncher();
}

bool QVEController::revertToSaved()
{
    return m_unsaved->revertToSaved();
}

void QVEController::launcherNotification(const QVariantMap &userInfo)
{
    m_requests->launcherNotification(userInfo);
}

void QVEController::addToReport(const QString &line)
{
    m_requests->addToReport(line);
}

void QVEController::tryTestEditedObject()
{
    QVEEngineRequests::tryTestEditedObject();
}

// Brings the window forward first, so that what the files lead to appears in front. Before
// finishLaunching() there is no window, and the paths are simply handed on in their given order.
void QVEController::openFiles(const QStringList &paths)
{
    if (m_mainWindow) {
        m_mainWindow->show();
        m_mainWindow->raise();
        m_mainWindow->activateWindow();
    }
    for (const QString &path : paths)
        QVEFileDrops::shared().addFileDrop(path);
}

QList<int> QVEController::usersMenuOrder(const QStringList &titles)
{
    return QVEUsersMenu::usersMenuOrder(titles);
}

QMenu *QVEController::menuForObjects(const QList<QVEMainObject *> &objects, QWidget *parent)
{
    return QVEUsersMenu::menuForObjects(objects, parent);
}

void QVEController::editObjectFromMenu(QVEMainObject *object)
{
    QVEUsersMenu::editObject(object);
}

void QVEController::addMissingPlugin(const QString &className)
{
    m_plugins->addMissingPlugin(className);
}

QStringList QVEController::missingPlugins() const
{
    return m_plugins->missingPlugins();
}

QStringList QVEController::engineClassNames() const
{
    return m_plugins->engineClassNames();
}

QString QVEController::helpFolder() const
{
    return QVEHelp::helpFolder(enginePath());
}

void QVEController::showHelpWithSubject(const QString &subject)
{
    QVEHelp::showHelpWithSubject(enginePath(), subject);
}

qova::UndoManager *QVEController::activeUndoManager() const
{
    return QVEUndoRouting::activeUndoManager(m_mainWindow);
}

QString QVEController::stringForMail(const QString &text)
{
    return QVEFeedbackMail::stringForMail(text);
}

QString QVEController::feedbackMailURL(const QString &subjectKey, const QString &bodyKey, const QString &reason) const
{
    return m_mail->feedbackMailURL(subjectKey, bodyKey, reason);
}

void QVEController::MIContact()
{
    m_mail->sendFeedback();
}

void QVEController::exceptionOccurred(const QString &reason)
{
    m_mail->exceptionOccurred(reason);
}

bool QVEController::hasUnsavedChanges() const
{
    return m_unsaved->hasUnsavedChanges();
}

// Reached from the application's commitDataRequest signal, connected in the constructor.
void QVEController::commitData(QSessionManager &manager)
{
    m_unsaved->commitData(manager);
}

void QVEController::saveForSessionEnd()
{
    m_unsaved->saveForSessionEnd();
}

bool QVEController::editingWindowsHoldChanges() const
{
    return m_unsaved->editingWindowsHoldChanges();
}

bool QVEController::settleEditingWindows(bool ask)
{
    return m_unsaved->settleEditingWindows(ask);
}

void QVEController::installSessionEndSignals()
{
    m_unsaved->installSessionEndSignals();
}

// The old object is destroyed, so pointers obtained earlier from authorization() must not be used
// after this call.
void QVEController::setAuthorization(std::unique_ptr<QVEAuthorization> authorization)
{
    m_authorizationCommands->setAuthorization(std::move(authorization));
}

// Stays owned by the commands object; fetch it anew instead of keeping it.
QVEAuthorization *QVEController::authorization() const
{
    return m_authorizationCommands->authorization();
}

// Returns the last answer read and starts no process, so views may ask as often as they like.
bool QVEController::isAuthenticated() const
{
    return m_authorizationCommands->isAuthenticated();
}

void QVEController::offerAuthorizationOnce()
{
    m_authorizationCommands->offerOnce();
}

// Withdraws or offers, depending on the present state, whereas setAdminAuthorizations() can only
// grant.
void QVEController::MIAuthenticate()
{
    m_authorizationCommands->toggle();
}

// Skips the editor's own question and goes straight to the helper, where pkexec still asks for the
// password. The action views reach it through the hook set in the constructor.
void QVEController::setAdminAuthorizations()
{
    m_authorizationCommands->grant();
}

void QVEController::removeAdminAuthorizations()
{
    m_authorizationCommands->revoke();
}
