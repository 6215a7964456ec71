#pragma once

#include <ResultCodes.h>

#include "QVActionExport.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QFileDialog;
class QMenu;
class QVActionRunner;

/// What the action framework and the plug-ins ask of the program that hosts them: files,
/// processes, icons, panels, key text, alerts and the engine's run-time helpers.
///
/// Each host (the engine, the editor) installs its own services at start. Until one is
/// installed every call logs one line and answers the empty value (kind 0, the path unchanged,
/// empty data, no image, false), so a plug-in never crashes for want of a host. Every method
/// may be called from worker threads in the engine; a host makes its own answers thread-safe
/// (alerts and menus are brought to the main thread by the host).
class QVACTION_EXPORT QVHostServices
{
public:
    /// Answers of runAlertPanel: which button closed the alert.
    enum AlertReturn { AlertFirstButton = 1, AlertSecondButton = 0, AlertThirdButton = -1 };
    /// Answer of runScript() on a platform that has no script language of that kind.
    static constexpr int kScriptingUnavailable = qova::kScriptingUnavailableError;

    virtual ~QVHostServices();

    /// The services now installed; the logging defaults when none is. Never null.
    static std::shared_ptr<QVHostServices> current();
    /// Installs services (null goes back to the defaults).
    static void install(std::shared_ptr<QVHostServices> services);

    // Sounds, applications and preference pages.
    virtual void playClicSound();
    virtual QStringList recentAppPathArray();
    virtual QStringList launchedAppPathArray();
    virtual bool isProcessLaunchedWithPathName(const QString &name);
    virtual void openPreferencePanel(const QString &name);
    virtual int runScript(const QString &source);

    // Files.
    virtual QString stringWithPath(const QString &path);
    virtual bool isTextFileAtPath(const QString &path);
    virtual int typeForPath(const QString &path);
    virtual int typeForTargetPath(const QString &path);
    virtual QString targetPath(const QString &path);
    virtual QString resolveAliasPath(const QString &path);
    virtual QByteArray FSRefForPath(const QString &path);
    virtual QString pathForFSRef(const QByteArray &reference);
    virtual QImage iconImageForPathWithSize(const QString &path, int size);
    virtual QByteArray iconDataForPathWithSize(const QString &path, int size);

    // Panels (the editor's). nullopt when the user cancels or no panel can be shown.
    virtual std::optional<QString> getDocumentOfTypesFromPath(const QStringList &types, const QString &path);
    virtual std::optional<QString> getFolderFromPath(const QString &path);
    virtual std::optional<QString> getApplicationFromPath(const QString &path);
    /// A new document panel owned by the caller, or null.
    virtual QFileDialog *openDocumentPanel();

    // Key text under the current keyboard layout.
    virtual QString modifierStringWithKeycode(quint32 keyCode);
    virtual unsigned char asciiForKeycode(quint32 keyCode);

    // User interface of the host.
    /// A modal alert built from the texts as given (the caller localizes them); empty button
    /// texts are left out. Answers which button closed it (AlertFirstButton when none shows).
    virtual int runAlertPanel(const QString &title, const QString &message, const QString &button1,
        const QString &button2 = {}, const QString &button3 = {});
    /// An alert that only informs, with one button: the host shows it without making anything
    /// wait for the user and returns at once. The default runs it as runAlertPanel.
    virtual void showNoticePanel(const QString &title, const QString &message, const QString &button);
    /// The same alert shown for an action's run: it closes by itself when the run is told to
    /// stop (through the runner's stop handlers) and then answers nullopt. A host that cannot
    /// close its alerts shows a plain one.
    virtual std::optional<int> runAlertPanelForRun(QVActionRunner &runner, const QString &title, const QString &message,
        const QString &button1, const QString &button2 = {}, const QString &button3 = {});
    /// A text of the host's own string table.
    virtual QString localizedHostString(const QString &key, const QString &defaultValue = {});
    virtual void showHelpWithSubject(const QString &subject);
    /// A debug switch of the host's user defaults ("QVActionDebug").
    virtual bool debugSwitch(const QString &key);

    // Engine run-time helpers for the engine halves of the plug-ins.
    virtual bool canRunAsAdmin();
    virtual bool startRunAsAdmin();
    virtual void stopRunAsAdmin();
    virtual int systemVersion();
    /// Pops a menu owned by the main thread up at the pointer (or at the palette button under
    /// it) and returns when it closes; a chosen item's action fires on the main thread. Menus
    /// are widgets: a worker thread must not build one, it uses displayFloatingMenuItems().
    virtual void displayFloatingMenu(QMenu *menu);

    /// One entry of a floating menu described by a caller on any thread.
    struct FloatingMenuItem
    {
        QString title;
        /// Shown before the title when not null.
        QImage image;
        /// Given back by displayFloatingMenuItems() when this item is chosen.
        int tag = 0;
        bool enabled = true;
        /// Shown with a check mark (the current one of a set of choices).
        bool checked = false;
        /// A plain separator line (title, image and tag are not used).
        bool separator = false;
        /// Not empty: the item opens this submenu and cannot be chosen itself.
        QList<FloatingMenuItem> submenu;
    };
    /// Builds a menu of these items on the main thread, pops it up where displayFloatingMenu()
    /// would, and waits until it closes. Answers the chosen item's tag; nullopt when the user
    /// chose nothing or no menu can be shown. Callable from any thread.
    virtual std::optional<int> displayFloatingMenuItems(const QList<FloatingMenuItem> &items);
    virtual void restoreModifierState();
    virtual void resetModifierState();

    // The engine's hot keys while the editor records keys (a plug-in's key field, for one): each
    // deactivateKeyCombo() takes one hold on the editor's switch and must be matched by one
    // activateKeyCombo(); the hot keys are off while any hold is taken. Only the editor answers.
    virtual void deactivateKeyCombo();
    virtual void activateKeyCombo();

    // The desktop as the engine's waits see it. Every answer is nullopt when the desktop cannot
    // be read (no display, the connection lost, no host installed); a wait then ends with an
    // error rather than waiting blind.

    /// A window of the desktop.
    struct WindowInfo
    {
        /// The window's number; 0 for no window.
        quint64 id = 0;
        /// Its title as the user sees it; empty when it has none.
        QString title;
        /// The file name of its owner's executable; empty when the owner is not known.
        QString applicationName;
    };
    /// The file name of the front application's executable; empty when no application is in front.
    virtual std::optional<QString> frontApplicationName();
    /// The file names of the running applications' executables, one per application (two
    /// applications whose executables share a file name appear twice).
    virtual std::optional<QStringList> runningApplicationNames();
    /// The active window; id 0 when no window is active.
    virtual std::optional<WindowInfo> frontWindow();
    /// The windows the window manager lists, in its order.
    virtual std::optional<QList<WindowInfo>> openWindows();

protected:
    /// The log line of a call that no host answers.
    void notInstalled(const char *operation) const;
};
