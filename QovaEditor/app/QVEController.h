#pragma once

#include <BundleLoader.h>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <array>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QSessionManager;
class QVEApplicationMenus;
class QVEAuthorization;
class QVEAuthorizationCommands;
class QVEEngineRequests;
class QVEFeedbackMail;
class QVEPluginInventory;
class QVEUnsavedChanges;
class QVEWindowMenu;
class QVEContextsViewer;
class QVEEditorHost;
class QVEMainObject;
class QVEMainViewer;
class QVEMainWindow;
class QVEReportWindow;
class QVEPreferencesEditor;
class QVEShellServices;

namespace qova {
class UndoManager;
}

/// A window that tests the object it edits ("testedited": the engine asks the editor to test
/// the front editing window's object).
class QVETestableWindow
{
public:
    virtual ~QVETestableWindow();
    virtual void testEditedObject() = 0;
};

/// The editor application's controller: it makes the parts of the application and wires them
/// together at start-up (the menus, the Window menu, undo routing, the unsaved state and the
/// session's end, authorisation, the engine's requests and the report, the plug-ins, the feedback
/// mail, the user guide), and answers for them to the rest of the editor. One per process,
/// beside the QApplication.
class QVEController : public QObject
{
    Q_OBJECT

public:
    /// The editor bundle (its PlugIns, its version) and the folder the engine's program lies in
    /// are found from it; the engine path is empty when the editor is not inside the engine's
    /// bundle.
    explicit QVEController(const QString &editorBundlePath, QObject *parent = nullptr);
    ~QVEController() override;
    static QVEController *shared();

    /// The lists and outline that the main window shows (set before finishLaunching; null gives
    /// empty stand-ins).
    void setViewers(std::shared_ptr<QVEContextsViewer> contexts, std::array<std::shared_ptr<QVEMainViewer>, 3> lists);

    /// The start-up sequence: plug-ins, object files, main window, menus, engine link, hand-off
    /// file, clash warning, then the lists are told to show the objects.
    void finishLaunching();

    QVEMainWindow *mainWindow() const { return m_mainWindow; }
    QVEReportWindow *reportWindow();
    QVEShellServices *shellServices() const { return m_shell.get(); }
    QVEEditorHost *host() const { return m_host.get(); }
    const std::vector<qova::BundleLoadRecord> &pluginRecords() const;
    QString editorBundlePath() const { return m_editorBundlePath; }
    QString enginePath() const;
    /// A menu command by its name ("MIUpdateNow", "MIStopShortcuts", "clear", "run", ...).
    QAction *action(const QString &name) const;

    // ---- The parts ----
    QVEApplicationMenus &menus() const { return *m_menus; }
    QVEWindowMenu &windowMenu() const { return *m_windowMenu; }
    QVEUnsavedChanges &unsavedChanges() const { return *m_unsaved; }
    QVEAuthorizationCommands &authorizationCommands() const { return *m_authorizationCommands; }

    // ---- Commands ----
    /// Save: writes the object files and has the engine reload them. False when a file could not
    /// be written.
    bool MIUpdateNow();
    void MIStopShortcuts();
    void MICheckVersion();
    /// Check for Updates is enabled only while the engine has an address to check.
    void updateCheckItem();
    /// The preferences window (made at the first need, one for the run) and its command.
    QVEPreferencesEditor *preferencesEditor();
    void MIPreferences();
    void MIShowReport();
    void cleanReport();
    void MIImport();
    void MINewMenu();
    void MINewPalette();
    void MIContact();
    void restartLauncher();
    /// Reads the object files again, dropping unsaved changes.
    bool revertToSaved();

    // ---- Administrator authorisation ----
    /// The authorisation the menu item and the start-up offer use (tests give their own).
    void setAuthorization(std::unique_ptr<QVEAuthorization> authorization);
    QVEAuthorization *authorization() const;
    bool isAuthenticated() const;
    /// The menu command: withdraws when authenticated, else offers to authorise.
    void MIAuthenticate();
    void setAdminAuthorizations();
    void removeAdminAuthorizations();
    /// The start-up offer, made once per editor version ("GEAskAuthenticateVersion").
    void offerAuthorizationOnce();
    /// One alert at start when "Preferences.plist" could not be read, naming the copy kept aside.
    void warnDamagedPreferences();

    // ---- Engine requests ----
    void launcherNotification(const QVariantMap &userInfo);
    void addToReport(const QString &line);
    void tryTestEditedObject();

    // ---- Files opened with the editor ----
    void openFiles(const QStringList &paths);

    // ---- Services of the application ----
    /// The users menu: one item per object, ascending by title (case-insensitive; an equal
    /// title arriving later goes first); null for none.
    QMenu *menuForObjects(const QList<QVEMainObject *> &objects, QWidget *parent = nullptr);
    /// The order in which titles arriving in this order are shown.
    static QList<int> usersMenuOrder(const QStringList &titles);
    void editObjectFromMenu(QVEMainObject *object);
    void addMissingPlugin(const QString &className);
    QStringList missingPlugins() const;
    /// The classes of the engine's plug-ins (read from their bundles' Info.plist, never loaded):
    /// the engine runs their actions whether or not the editor has their editing half.
    QStringList engineClassNames() const;
    /// Opens the user guide's page of that subject ("tutorial"), else its first page.
    void showHelpWithSubject(const QString &subject);
    /// The guide's folder in the engine's bundle; empty when it is not installed.
    QString helpFolder() const;
    bool dontAnimateEditingWindow() const { return m_dontAnimate; }
    /// The history the Edit menu's Undo and Redo act on: the main window's, the active editing
    /// window's, or the focused table's.
    qova::UndoManager *activeUndoManager() const;
    /// The editing windows open and close without their zoom ("GEDontAnimateWindow").
    void setDontAnimateEditingWindow(bool value);

    /// The text percent-escaped for a mail address (UTF-8; only unreserved characters kept).
    static QString stringForMail(const QString &text);
    /// The feedback mail's address ("mailto:...").
    QString feedbackMailURL(const QString &subjectKey, const QString &bodyKey, const QString &reason = {}) const;
    /// An exception reached the event loop: the alert and the mail offer; the editor goes on.
    void exceptionOccurred(const QString &reason);

    // ---- Unsaved changes and the session's end (QVEUnsavedChanges says how) ----
    bool hasUnsavedChanges() const;
    void commitData(QSessionManager &manager);
    void saveForSessionEnd();
    bool settleEditingWindows(bool ask);
    bool editingWindowsHoldChanges() const;
    void installSessionEndSignals();

Q_SIGNALS:
    /// A mail or web address the editor opens (tests watch it).
    void openingURL(const QString &url);

private:
    void installEditingWindows();

    QString m_editorBundlePath;
    std::shared_ptr<QVEEditorHost> m_host;
    std::shared_ptr<QVEShellServices> m_shell;
    std::shared_ptr<QVEContextsViewer> m_contexts;
    std::array<std::shared_ptr<QVEMainViewer>, 3> m_lists;
    QVEMainWindow *m_mainWindow = nullptr;
    QPointer<QVEPreferencesEditor> m_preferences;
    bool m_dontAnimate = false;
    std::unique_ptr<QVEPluginInventory> m_plugins;
    std::unique_ptr<QVEFeedbackMail> m_mail;
    std::unique_ptr<QVEUnsavedChanges> m_unsaved;
    std::unique_ptr<QVEAuthorizationCommands> m_authorizationCommands;
    std::unique_ptr<QVEEngineRequests> m_requests;
    std::unique_ptr<QVEWindowMenu> m_windowMenu;
    std::unique_ptr<QVEApplicationMenus> m_menus;
};
