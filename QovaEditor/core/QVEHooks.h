#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

class QKeyEvent;
class QMimeData;
class QVAction;
class QVActionEditorController;
class QVContext;
class QVEMainObject;
class QVLauncher;
class QVShortcut;

/// The editing window of one shortcut, as the model and the stores see it. The editing windows
/// implement it; the shortcut keeps the open one until releaseEditor().
class QVEShortcutEditor
{
public:
    virtual ~QVEShortcutEditor();
    /// Copies the shortcut's references and run parameters into the window and shows it.
    virtual void displayWithShortcut(const std::shared_ptr<QVShortcut> &shortcut) = 0;
    /// Cancel: closes without writing back; a new shortcut is deleted through its store.
    virtual void abortEditing() = 0;
    virtual void makeFront() = 0;
    /// The run parameters and action references as the window holds them now.
    virtual QVariantMap editedRunParametersDict() const = 0;
    virtual QVariantList editedActionsDictArray() const = 0;
    virtual bool wantKeyEvent() { return false; }
    virtual void keyEvent(QKeyEvent *) { }
};

/// The editing window of one launcher.
class QVELauncherEditor
{
public:
    virtual ~QVELauncherEditor();
    virtual void displayWithLauncher(const std::shared_ptr<QVLauncher> &launcher) = 0;
    /// Cancel: a launcher that is not new gets releaseEditor(), a new one is deleted (only
    /// when unused).
    virtual void abortEditing() = 0;
    virtual void makeFront() = 0;
    virtual bool wantKeyEvent() { return false; }
    virtual void keyEvent(QKeyEvent *) { }
    /// A USB element changed while the window is key (value, element and device dictionaries).
    virtual void HIDEvent(int value, const QVariantMap &element, const QVariantMap &device)
    {
        Q_UNUSED(value);
        Q_UNUSED(element);
        Q_UNUSED(device);
    }
    virtual void windowDidBecomeKey() { }
    virtual void windowDidResignKey() { }
};

/// The editing window of one context.
class QVEContextEditor
{
public:
    virtual ~QVEContextEditor();
    virtual void displayWithContext(const std::shared_ptr<QVContext> &context) = 0;
    virtual void abortEditing() = 0;
    virtual void makeFront() = 0;
    virtual bool wantKeyEvent() { return false; }
    virtual void keyEvent(QKeyEvent *) { }
};

/// Work that runs on another thread, as the main thread waits for it: the worker calls finish()
/// through a queued call when it is done; cancel() asks it to stop, which it may notice late
/// (its result is then dropped).
class QVEWork : public QObject
{
    Q_OBJECT
public:
    bool isFinished() const { return m_finished; }
    void finish();
    bool isCancelled() const { return m_cancelled; }
    void cancel() { m_cancelled = true; }

Q_SIGNALS:
    void finished();

private:
    bool m_finished = false;
    bool m_cancelled = false;
};

/// What the core asks of the editor's windows and panels: new editing windows, the main window's
/// selection, the save and open panels of exchange files, and finding applications. The windows
/// layer installs its own; the defaults answer "nothing" (no window opens, panels are
/// cancelled) with a log line, so the core works headless and tests answer the panels.
class QVEWindowServices
{
public:
    virtual ~QVEWindowServices();

    static std::shared_ptr<QVEWindowServices> current();
    /// Installs services (null goes back to the defaults).
    static void install(std::shared_ptr<QVEWindowServices> services);

    virtual std::shared_ptr<QVEShortcutEditor> newShortcutEditor();
    virtual std::shared_ptr<QVELauncherEditor> newLauncherEditor();
    virtual std::shared_ptr<QVEContextEditor> newContextEditor();
    virtual std::shared_ptr<QVActionEditorController> newActionEditor();

    /// The main window shows and selects the object (after a new shortcut).
    virtual void showMainObject(QVEMainObject *object);
    /// The dictionary of the context selected in the main window, if any.
    virtual std::optional<QVariantMap> selectedContextDict();

    /// The model chooser for foreign data: the candidate entries of the catalogue
    /// (QVEModelsManager::candidatesForPasteboard), the one the user picks, nullopt when none.
    virtual std::optional<QVariantMap> chooseModelForPasteboard(const QMimeData *pasteboard);

    /// An action whose plug-in is not loaded was read: the user is told once per class.
    virtual void addMissingPlugin(const QString &className);

    /// Library tabs: the launchers, the actions, the contexts.
    enum LibraryTab { LibraryLaunchers = 1, LibraryActions = 2, LibraryContexts = 3 };
    /// Shows the library window on that tab (0: on the tab it shows). The default logs only.
    virtual void displayLibrary(int tab);

    /// The states the windows keep across runs ("WindowPref", "LibraryPref"), stored in the
    /// editor's user defaults at each save and given back after each reading.
    virtual QVariantMap windowStates();
    virtual void restoreWindowStates(const QVariantMap &states);

    /// Save panel for an exchange file ("qvex"): the chosen path, nullopt when cancelled.
    virtual std::optional<QString> saveExchangeFilePath(const QString &title, const QString &proposedName);
    /// Open panel for exchange files, several allowed: the chosen paths, empty when cancelled.
    virtual QStringList openExchangeFilePaths(const QString &title, const QString &prompt);
    /// Waits for the work without blocking the event loop (the program keeps answering). When the
    /// wait lasts, a window titled `title` says `text` and offers Cancel, which cancels the work.
    /// False when the user cancelled. The default waits without a window.
    virtual bool waitForWork(const QString &title, const QString &text, QVEWork &work);

    /// The executable of the application of that name (an absolute path or a name looked up
    /// in PATH), empty when none is found.
    virtual QString applicationPathForName(const QString &name);
    /// The icon of a file or application at size x size; null when the desktop has none.
    virtual QImage iconImageForPath(const QString &path, int size);
};
