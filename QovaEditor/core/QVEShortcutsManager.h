#pragma once

#include "QVEStore.h"

#include <QList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;
class QVShortcut;

/// The editor's store of shortcuts ("Shortcuts.plist"): new shortcuts (empty, of actions, of
/// contexts, of launchers), duplicate (with copies of the actions when "CopyActions" is on),
/// delete (with the actions and launchers only they used), paste of copied actions, copy,
/// export with everything the shortcuts refer to, with undo. Posts
/// "UpdateShortcutsNotification" after each command.
///
/// A shortcut without any context stays in the file, where the engine leaves it inactive and
/// the lists can still show and reassign it; the save logs it.
class QVEShortcutsManager : public QVEStore
{
public:
    static QVEShortcutsManager &sharedManager();
    ~QVEShortcutsManager() override;

    const std::vector<std::shared_ptr<QVShortcut>> &allShortcutsArray() const { return m_shortcuts; }
    std::shared_ptr<QVShortcut> objectWithID(quint32 id) const;
    /// The shortcut at a row of the store; null (and a log line) outside.
    std::shared_ptr<QVShortcut> objectAtRow(int row) const;
    std::vector<std::shared_ptr<QVShortcut>> shortcutsWithContextID(quint32 contextID) const;

    QVariantList shortcutsDictArray() const;
    void setShortcuts(const QVariantList &dictionaries);
    void addShortcutObject(const QVariantMap &dictionary);
    /// Logged and skipped when the index is outside 0..count or the dictionary is empty.
    void insertShortcutObject(const QVariantMap &dictionary, int index);

    void addShortcuts(const QVariantList &dictionaries, bool withNewID, bool isUndo);
    void delShortcutsID(const QList<quint32> &ids, bool withMessage, bool auxObjects, bool isUndo);
    void newShortcut();
    void newShortcutWithActions(const QVariantList &actions);
    void newShortcutWithActionsContexts(const QVariantList &actions, const QVariantList &contexts);
    void newShortcutWithContexts(const QVariantList &contexts);
    void newShortcutWithLaunchers(const QVariantList &launchers);
    void duplicateShortcutsID(const QList<quint32> &ids);
    /// Copied actions ("QVActionPboardType") become one new shortcut; other data does nothing.
    void pastePasteboard(const QMimeData *pasteboard);
    void pasteActionsWithPasteboard(const QMimeData *pasteboard);

    QMimeData *copyShortcutsID(const QList<quint32> &ids) const;
    /// {"exportedshortcuts", and "exportedactions", "exportedcontexts", "exportedlaunchers" when
    /// not empty}.
    QVariantMap exportDataForShortcutsID(const QList<quint32> &ids) const;
    bool exportShortcutsID(const QList<quint32> &ids);

    void editObjectsID(const QList<quint32> &ids);
    void runShortcutsID(const QList<quint32> &ids);
    /// A new menu (palette) whose items are the found shortcuts, in the order of the IDs;
    /// active in the given contexts instead of the universal one when contexts are given.
    void newMenuWithShortcutsIDContexts(const QList<quint32> &ids, const std::optional<QVariantList> &contexts);
    void newPaletteWithShortcutsIDContexts(const QList<quint32> &ids, const std::optional<QVariantList> &contexts);
    void updateShortcuts();

    // QVEStore
    QVariantList dictArrayForFile() override { return shortcutsDictArray(); }
    void setObjectsFromFile(const QVariantList &dictionaries) override { setShortcuts(dictionaries); }
    quint32 currentObjectID() const override;
    void setNextObjectID(quint32 id) override;
    quint32 nextObjectID() override;
    int objectCount() const override { return int(m_shortcuts.size()); }
    void removeAllObjects() override;
    void addObjectDictionary(const QVariantMap &dictionary) override { addShortcutObject(dictionary); }
    void postReload() override { updateShortcuts(); }
    QVEMainObject *mainObjectWithID(quint32 id) const override;
    int rowOfObjectID(quint32 id) const override;
    std::optional<quint32> objectIDAtRow(int row) const override;
    QVEMainObject *mainObjectAtRow(int row) const override;
    const std::vector<QVEListColumn> &listColumns() const override;

private:
    QVEShortcutsManager();
    void addNewShortcut(const QVariantMap &dictionary);
    /// addShortcuts, the shortcuts put at those rows when given (one per dictionary, ascending).
    void addShortcutsAt(const QVariantList &dictionaries, bool withNewID, bool isUndo, const QList<int> &rows);
    /// The shortcut made of the dictionary for the row index; null (with a log line) for a row
    /// outside the store or an empty dictionary.
    std::shared_ptr<QVShortcut> shortcutFromDictionary(const QVariantMap &dictionary, int index) const;

    std::vector<std::shared_ptr<QVShortcut>> m_shortcuts;
    QVEIDIndex m_index;
};
