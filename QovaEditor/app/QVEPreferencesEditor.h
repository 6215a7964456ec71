#pragma once

#include <QDialog>
#include <QHash>
#include <QPoint>
#include <QRect>
#include <QVariantMap>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QStackedWidget;

/// The preferences window: five panes (general, actions, shortcuts, menus, palettes) chosen in
/// an icon list, over "Preferences.plist". It shows the file's values when it opens; OK writes
/// the whole dictionary at once (keys it does not own are kept), applies the defaults of new
/// objects and tells a running engine "versioncheck", "reporteachitem" and "palettedelay".
/// When the file cannot be written the user is told and the window stays open, with nothing
/// applied or sent. Cancel changes nothing. Its first check makes the engine a login item
/// (QVELoginItem); a login item that cannot be written is told.
///
/// Run modally through QVEModalPanel::run (tests answer it). Main thread only.
class QVEPreferencesEditor : public QDialog
{
    Q_OBJECT

public:
    explicit QVEPreferencesEditor(QWidget *parent = nullptr);
    ~QVEPreferencesEditor() override;

    /// What the window asks of the program around it (empty members do nothing).
    struct Shell
    {
        /// The restart button: restart the engine, then quit through the close question.
        std::function<void()> restartAndQuit;
        /// Check Now: the engine checks for a new version (the caller tells when none runs).
        std::function<void()> checkVersion;
        /// The main screen in global coordinates (tests set their own).
        std::function<QRect()> mainScreen;
        /// The engine's program, for the login item.
        std::function<QString()> enginePath;
        /// The folder the objects are read from now (empty: the editor's).
        std::function<QString()> objectsFolder;
        /// Makes the all-users folder, missing or not writable, as an administrator allows; false
        /// with the reason in the user's words when it was not made.
        std::function<bool(const QString &folder, QString *reason)> makeSharedFolder;
    };
    void setShell(Shell shell) { m_shell = std::move(shell); }

    /// Runs the window on pane 0 until OK, Cancel or the close box.
    void editPreferences();

    /// Dictionary into controls, controls into dictionary (then write, apply, send). false:
    /// the file could not be written (the user was told).
    void getPreferences();
    bool setPreferences();
    void displayPrefAtIndex(int index);
    int selectedIndex() const { return m_selectedIndex; }

    // Buttons.
    void stopPanel();
    void abortPanel();
    void restartNow();
    void checkUpdateNow();
    void modifyMEInBar();
    void modifySCRunParameters();
    void modifySCActionsRunParameters();
    void modifyPAPaletteLocation();
    /// The all-users check changed: unless the wanted folder holds the six object files already,
    /// asks whether to copy the current ones there (as one set), start from the defaults, or
    /// cancel. An all-users folder that is missing or not writable is first made through the
    /// shell (an administrator is asked); when it cannot be, the user is told why and the check
    /// goes back. "GEAllUsers" itself changes only on OK.
    void modifyAllUsers();
    /// Copies the six object files of `from` into `to` as one set: all or none; files they
    /// replace are kept as "<name>.previous". False and the reason when nothing was changed.
    static bool copyObjectSet(const QString &from, const QString &to, QString *error = nullptr);

    /// The corner mapping of palette locations: origins 1 and 2 count x from the right, 2 and 3
    /// y from the bottom of a screen of that size; its own inverse.
    static QPoint pointOnScreenForPointOnScreen(QPoint point, int origin, QSize screen);

    // Controls, for tests.
    QListWidget *paneSelector() const { return m_selector; }
    QStackedWidget *panes() const { return m_panes; }
    QCheckBox *check(const QString &key) const { return m_checks.value(key); }
    /// The login item's check (no key of the file).
    QCheckBox *loginItemCheck() const { return m_loginItem; }
    QSlider *slider(const QString &key) const { return m_sliders.value(key); }
    QComboBox *originButton() const { return m_origin; }
    QComboBox *itemsTypeButton() const { return m_itemsType; }
    QLineEdit *daysField() const { return m_days; }
    QLineEdit *xField() const { return m_x; }
    QLineEdit *yField() const { return m_y; }
    QLineEdit *delayField() const { return m_delay; }
    QLabel *runParametersField() const { return m_runLabel; }
    QLabel *actionsRunParametersField() const { return m_actionsRunLabel; }
    QPushButton *pickButton() const { return m_pick; }
    QPushButton *restartButton() const { return m_restart; }
    QPushButton *checkNowButton() const { return m_checkNow; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildGeneral();
    QWidget *buildActions();
    QWidget *buildShortcuts();
    QWidget *buildMenus();
    QWidget *buildPalettes();
    QCheckBox *addCheck(QWidget *pane, const QString &key, const char *textKey, const char *fallback);
    QSlider *addSlider(const QString &key, int minimum, int maximum);
    void showParameterLabels();
    bool finish(bool ok);

    Shell m_shell;
    QVariantMap m_values;
    QVariantMap m_runParams;
    QVariantMap m_actionsRunParams;
    QVariantMap m_actionsResultParams;
    int m_selectedIndex = -1;
    bool m_wantRestart = false;
    bool m_wantCheck = false;
    bool m_loadAtStart = false;
    QCheckBox *m_loginItem = nullptr;

    QListWidget *m_selector;
    QStackedWidget *m_panes;
    QHash<QString, QCheckBox *> m_checks;
    QHash<QString, QSlider *> m_sliders;
    QComboBox *m_origin = nullptr;
    QComboBox *m_itemsType = nullptr;
    QLineEdit *m_days = nullptr;
    QLineEdit *m_x = nullptr;
    QLineEdit *m_y = nullptr;
    QLineEdit *m_delay = nullptr;
    QLabel *m_runLabel = nullptr;
    QLabel *m_actionsRunLabel = nullptr;
    QPushButton *m_pick = nullptr;
    QPushButton *m_restart = nullptr;
    QPushButton *m_checkNow = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
