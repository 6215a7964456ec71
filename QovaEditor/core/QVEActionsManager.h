#pragma once

#include "QVEStore.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <vector>

class QMimeData;
class QVAction;

/// The editor's store of actions ("Actions.plist"): finds actions by ID, adds, deletes,
/// duplicates and substitutes them with undo, makes them from catalogue models and from foreign
/// pasteboard data, copies and exports them.
///
/// Deleting an action removes it from every shortcut, menu and palette that used it; undoing the
/// deletion gives the action back under its ID but not those references. Posts
/// "UpdateActionsNotification" (and, after a deletion, the shortcuts', menus' and palettes'
/// update) and one "SubstituteActionNotification" per deleted or substituted action.
class QVEActionsManager : public QVEStore
{
public:
    static QVEActionsManager &sharedManager();
    ~QVEActionsManager() override;

    const std::vector<std::shared_ptr<QVAction>> &allActionsArray() const { return m_actions; }
    std::shared_ptr<QVAction> actionWithID(quint32 id) const;
    /// The action at a row of the store; null (and a log line) outside.
    std::shared_ptr<QVAction> objectAtRow(int row) const;
    std::vector<std::shared_ptr<QVAction>> actionsOfClassWithModelID(const QString &className, int model) const;
    std::shared_ptr<QVAction> actionOfClassWithParams(const QString &className, const QVariantMap &params) const;
    std::vector<std::shared_ptr<QVAction>> unusedActions() const;
    std::vector<std::shared_ptr<QVAction>> actionsNotValid() const;

    QVariantList actionsDictArray() const;
    void setActions(const QVariantList &dictionaries);
    void addActionObject(const QVariantMap &dictionary);
    void insertActionObject(const QVariantMap &dictionary, int index);

    QStringList actionsPboardTypes() const { return m_pboardTypes; }
    void addActionsPboardTypes(const QStringList &types);

    /// Answers the IDs of the actions that went in, in order.
    QList<quint32> addActions(const QVariantList &dictionaries, bool withNewID, bool isUndo);
    void delActionsID(const QList<quint32> &ids, bool withMessage, bool isUndo);
    void duplicateActionsID(const QList<quint32> &ids);
    /// One copy with a new ID, not new, no editor, no title; null when the ID is unknown.
    std::shared_ptr<QVAction> duplicateActionID(quint32 id);
    void substituteAction(
        const std::shared_ptr<QVAction> &oldAction, const std::shared_ptr<QVAction> &newAction, bool deleteOld);

    /// Catalogue entries {"modelclass", "modelID", ...} to new actions (each added alone, no
    /// title); answers their stored dictionaries.
    QVariantList newActionsWithModels(const QVariantList &models);
    /// Answers the new actions' IDs, in the models' order (models of unknown classes left out).
    QList<quint32> addActionsWithModels(const QVariantList &models, bool isUndo);
    /// Actions of that class and model from foreign data: false when the class makes none.
    bool newActionsForClassForActionWithPasteboard(const QString &className, int model, const QMimeData *pasteboard);
    /// Foreign data through the model chooser (the windows' chooser; none chosen, nothing).
    void pastePasteboard(const QMimeData *pasteboard);
    /// One action per entry of a "QVModelPboardType" payload.
    void pasteModelsWithPasteboard(const QMimeData *pasteboard);

    /// {"QVActionDicts": the found actions' dictionaries} as "QVActionPboardType".
    QMimeData *copyActionsID(const QList<quint32> &ids) const;
    QVariantList exportDataForActionsID(const QList<quint32> &ids) const;
    /// Save panel, then {"exportedactions": ...}; false when cancelled or the write failed (alert).
    bool exportActionsID(const QList<quint32> &ids);

    void editActionsID(const QList<quint32> &ids);
    void runActionsID(const QList<quint32> &ids);
    void newShortcutWithActionsID(const QList<quint32> &ids);
    /// A new menu (palette) whose items are the found actions, in the order of the IDs.
    void newMenuWithActionsID(const QList<quint32> &ids);
    void newPaletteWithActionsID(const QList<quint32> &ids);

    /// The actions library's order: names compared ignoring case (-1, 0, 1).
    static int sortActionsNameAscending(const QVAction &a, const QVAction &b);
    /// The catalogue's order: "modeltitle" of two model entries compared ignoring case.
    static int sortModelsTitleAscending(const QVariant &a, const QVariant &b);

    void updateActions();
    void reloadActions();
    void updateActionsWithDictionary(const QVariantMap &userInfo);

    // QVEStore
    /// The actions with their "actionnotused" marks. While a file of the objects that use actions
    /// could not be read, no mark read from "Actions.plist" is taken away: an action is marked
    /// unused only when it was so when read and nothing uses it now.
    QVariantList dictArrayForFile() override;
    void setObjectsFromFile(const QVariantList &dictionaries) override;
    quint32 currentObjectID() const override;
    void setNextObjectID(quint32 id) override;
    quint32 nextObjectID() override;
    int objectCount() const override { return int(m_actions.size()); }
    void removeAllObjects() override;
    void addObjectDictionary(const QVariantMap &dictionary) override { addActionObject(dictionary); }
    void postReload() override { reloadActions(); }
    int rowOfObjectID(quint32 id) const override;
    std::optional<quint32> objectIDAtRow(int row) const override;

private:
    QVEActionsManager();
    /// The action made of the dictionary for the row index; null (with a log line) when none
    /// can be made or the row is outside the store.
    std::shared_ptr<QVAction> actionFromDictionary(const QVariantMap &dictionary, int index);
    /// addActions, the actions put at those rows when given (one per dictionary, ascending).
    QList<quint32> addActionsAt(const QVariantList &dictionaries, bool withNewID, bool isUndo, const QList<int> &rows);

    std::vector<std::shared_ptr<QVAction>> m_actions;
    QVEIDIndex m_index;
    QStringList m_pboardTypes;
    QSet<QString> m_missingClasses;
    // The "actionnotused" marks as "Actions.plist" gave them.
    QHash<quint32, bool> m_readUnused;
};
