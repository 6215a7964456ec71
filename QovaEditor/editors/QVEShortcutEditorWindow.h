#pragma once

#include "QVEHooks.h"
#include "QVEListsWindow.h"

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
class QVEShortcutEditorWindow : public QVEListsWindow, public QVEShortcutEditor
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
    QTableView *actionsTable() const { return m_actionsTable; }
    QLabel *runParametersField() const { return m_runParamsField; }
    QToolButton *addActionButton() const { return m_addAction; }

    // ---- List commands ----
    void editSelected(QTableView *table) override;
    void runSelectedActions();
    void editRunResultParametersOfSelectedAction();
    void newActionFromModel(const QVariantMap &model);

    // ---- TableCommandTarget ----
    bool isEnabled(TableCommand command, QAbstractItemView *table) override;
    void perform(TableCommand command, QAbstractItemView *table) override;

protected:
    void observeOwnStores(qova::NotificationCenter &center) override;
    QVEAuxRefList *auxListOf(const QAbstractItemView *table) const override;
    QList<std::pair<TableCommand, QString>> contextMenuCommands(QAbstractItemView *table) const override;

private:
    friend class QVEEditingFrame;
    QVEShortcutEditorWindow();
    void updateActions();
    void actionDoubleClicked(const QModelIndex &index);
    /// Common end of OK and Cancel: observers gone, the frame closed, the lists' steps dropped,
    /// the placement saved.
    void closeWindow();

    std::shared_ptr<QVShortcut> m_shortcut;
    QVECustomImageView *m_iconWell = nullptr;
    QLabel *m_runParamsField = nullptr;
    QPushButton *m_runParamsButton = nullptr;
    QVEActionRefList *m_actions = nullptr;
    QTableView *m_actionsTable = nullptr;
    QToolButton *m_addAction = nullptr;
    QPushButton *m_removeAction = nullptr;
    QPushButton *m_testButton = nullptr;
    QVariantMap m_runParams;
    /// Action rows removed by deletion notices since the last actions update.
    int m_actionRowsDeleted = 0;
};
