#pragma once

#include "QVEEditingFrame.h"
#include "QVEHooks.h"
#include "QVETableCommands.h"

#include <QImage>
#include <QString>
#include <QVariantMap>
#include <memory>

class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QVECustomImageView;
class QToolButton;
class QVEActionRefList;
class QVEAuxRefList;
class QVEEditingList;
class QVShortcut;

/// The editing window of one shortcut: its name, icon, run parameters, and the three ordered
/// lists of actions, launchers and contexts. It works on copies: every list change is an undo
/// step of the shortcut's own undo manager; OK writes the copies back and has the stores tell
/// their lists, Cancel drops them (and deletes a shortcut that was new). While open it follows
/// the stores: references to deleted objects leave the lists, substituted objects take their
/// rows.
///
/// Made by the shell's factory (make()) on the editing frame; the shortcut keeps it from
/// editInEditor() to releaseEditor(), and it is deleted later, never inside its own calls.
class QVEShortcutEditorWindow : public QVEEditingFrame, public QVEShortcutEditor, public TableCommandTarget
{
    Q_OBJECT
public:
    static std::shared_ptr<QVEShortcutEditorWindow> make();
    ~QVEShortcutEditorWindow() override;

    // ---- QVEShortcutEditor and the frame ----
    void displayWithShortcut(const std::shared_ptr<QVShortcut> &shortcut) override;
    /// Cancel: nothing written back; a new shortcut is deleted.
    void abortEditing() override;
    /// OK: the copies written back and the stores told (the window stays open, with an alert,
    /// while the name is empty or a field refuses its text).
    void stopEditing() override;
    void makeFront() override;
    bool wantKeyEvent() override { return false; }
    void keyEvent(QKeyEvent *) override { }
    bool testEditedObject() override
    {
        test();
        return true;
    }
    QVariantMap editedRunParametersDict() const override { return m_runParams; }
    QVariantList editedActionsDictArray() const override;

    // ---- Window operations ----
    void modifyRunParameters();
    void test();
    std::shared_ptr<QVShortcut> editedShortcut() const { return m_shortcut; }
    QImage iconImage() const;
    QVECustomImageView *iconWell() const { return m_iconWell; }
    void giveImageToShortcutFromActionAtIndex(int row);

    // ---- Parts, for tests ----
    QVEActionRefList *actionsList() const { return m_actions; }
    QVEAuxRefList *launchersList() const { return m_launchers; }
    QVEAuxRefList *contextsList() const { return m_contexts; }
    QTableView *actionsTable() const { return m_actionsTable; }
    QTableView *launchersTable() const { return m_launchersTable; }
    QTableView *contextsTable() const { return m_contextsTable; }
    QLabel *runParametersField() const { return m_runParamsField; }
    QToolButton *addActionButton() const { return m_addAction; }
    QToolButton *addLauncherButton() const { return m_addLauncher; }
    QToolButton *addContextButton() const { return m_addContext; }
    QPushButton *removeButton(QTableView *table) const;

    // ---- List commands ----
    /// Removes the selected contexts unless every context is selected (the last one stays:
    /// an alert, nothing removed).
    bool removeSelectedContexts();
    /// Opens the editing windows of the selected rows' objects.
    void editSelected(QTableView *table);
    void runSelectedActions();
    void editRunResultParametersOfSelectedAction();
    void newActionFromModel(const QVariantMap &model);
    void newLauncherFromTemplate(const QVariantMap &launcher);
    void newContextOfType(int type);

    // ---- TableCommandTarget ----
    bool isEnabled(TableCommand command, QAbstractItemView *table) override;
    void perform(TableCommand command, QAbstractItemView *table) override;
    QMenu *contextMenu(QContextMenuEvent *event, QAbstractItemView *table) override;
    qova::UndoManager *undoManager(QAbstractItemView *table) override;

private:
    friend class QVEEditingFrame;
    QVEShortcutEditorWindow();
    QVEAuxRefList *listOf(const QAbstractItemView *table) const;
    void buildAddMenus();
    // "Show Library" at the end of a "+" menu: the library on that tab.
    void showLibraryItem(QMenu *menu, int tab);
    void updateRemoveButtons();
    void observeStores();
    void stopObserving();
    void updateActions();
    void updateList(QVEAuxRefList *list);
    void substitute(QVEAuxRefList *list, const QVariantMap &userInfo);
    void actionDoubleClicked(const QModelIndex &index);
    /// Common end of OK and Cancel: observers gone, the frame closed, the lists' steps dropped,
    /// the placement saved.
    void closeWindow();

    std::shared_ptr<QVShortcut> m_shortcut;
    QVECustomImageView *m_iconWell = nullptr;
    QLabel *m_runParamsField = nullptr;
    QPushButton *m_runParamsButton = nullptr;
    QVEActionRefList *m_actions = nullptr;
    QVEAuxRefList *m_launchers = nullptr;
    QVEAuxRefList *m_contexts = nullptr;
    QTableView *m_actionsTable = nullptr;
    QTableView *m_launchersTable = nullptr;
    QTableView *m_contextsTable = nullptr;
    QToolButton *m_addAction = nullptr;
    QToolButton *m_addLauncher = nullptr;
    QToolButton *m_addContext = nullptr;
    QPushButton *m_removeAction = nullptr;
    QPushButton *m_removeLauncher = nullptr;
    QPushButton *m_removeContext = nullptr;
    QPushButton *m_testButton = nullptr;
    QVariantMap m_runParams;
    bool m_observing = false;
    /// Action rows removed by deletion notices since the last actions update.
    int m_actionRowsDeleted = 0;
};
