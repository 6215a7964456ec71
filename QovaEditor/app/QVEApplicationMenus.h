#pragma once

#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QAbstractItemView;
class QAction;
class QMenu;
class QMenuBar;
class QVEController;

namespace qova {
class UndoManager;
}

/// The menu bar's menus (File, Edit, Objects, Engine, Window, Help), their commands by name and
/// their enabling: the table commands follow the focused table and its selection, Undo and Redo
/// the active history, the rest what the editor can do where it runs.
class QVEApplicationMenus : public QObject
{
    Q_OBJECT

public:
    explicit QVEApplicationMenus(QVEController &controller);

    /// Fills the main window's menu bar.
    void build(QMenuBar *bar);
    /// A command by its name ("MIUpdateNow", "MIStopShortcuts", "clear", "run", ...).
    QAction *action(const QString &name) const { return m_actions.value(name); }
    /// Every item's enabling and text, as the focus and the histories stand.
    void update();
    /// Check for Updates is enabled only while the engine has an address to check.
    void updateCheckItem();

private:
    QAction *addCommand(QMenu *menu, const QString &name, const QString &key, const QString &fallback,
        const QKeySequence &shortcut, std::function<void()> perform);
    void watchUndoManager(qova::UndoManager *undo);
    void watchTableSelection(QAbstractItemView *table);

    QVEController &m_controller;
    QHash<QString, QAction *> m_actions;
    QPointer<qova::UndoManager> m_watchedUndo;
    QMetaObject::Connection m_undoWatch;
    QPointer<QAbstractItemView> m_watchedTable;
    QMetaObject::Connection m_selectionWatch;
};
