#pragma once

#include "QVEStore.h"

#include <QList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <vector>

class QMimeData;
class QVContext;

/// The editor's store of contexts ("Contexts.plist"): exactly one universal context, contexts
/// found by ID, type and equality, added, deleted and substituted with undo, copied and
/// exported.
class QVEContextsManager : public QVEStore
{
public:
    static QVEContextsManager &sharedManager();
    ~QVEContextsManager() override;

    const std::vector<std::shared_ptr<QVContext>> &allContextsArray() const { return m_contexts; }
    std::shared_ptr<QVContext> contextWithID(quint32 id) const;
    /// The context at a row of the store; null (and a log line) outside.
    std::shared_ptr<QVContext> objectAtRow(int row) const;
    std::shared_ptr<QVContext> contextWithTypeWithParams(int type, const QVariantMap &params) const;
    std::vector<std::shared_ptr<QVContext>> contextsOfType(int type) const;
    std::vector<std::shared_ptr<QVContext>> contextsWithRuleType(int ruleType) const;

    QVariantList contextsDictArray() const;
    void setContexts(const QVariantList &dictionaries);
    void addContextObject(const QVariantMap &dictionary);
    void insertContextObject(const QVariantMap &dictionary, int index);

    /// A new context of the type (marked new, editor opened); a second universal one is refused.
    void newContextForType(int type);
    void addContexts(const QVariantList &dictionaries, bool isUndo);
    void delContextsID(const QList<quint32> &ids, bool isUndo);
    void substituteContext(
        const std::shared_ptr<QVContext> &oldContext, const std::shared_ptr<QVContext> &newContext, bool deleteOld);
    void editContextsID(const QList<quint32> &ids);
    QMimeData *copyContextsID(const QList<quint32> &ids) const;
    QVariantList exportDataForContextsID(const QList<quint32> &ids) const;
    bool exportContextsID(const QList<quint32> &ids);
    void newShortcutWithContextsID(const QList<quint32> &ids);
    /// A new menu (palette) active in the found contexts, in the order of the IDs.
    /// The order within a group of the contexts lists: names compared ignoring case (-1, 0, 1).
    static int sortContextsNameAscending(const QVContext &a, const QVContext &b);
    void newMenuWithContextsID(const QList<quint32> &ids);
    void newPaletteWithContextsID(const QList<quint32> &ids);

    void updateContextsWithDictionary(const QVariantMap &userInfo);
    void updateContexts();
    void reloadContexts();

    // QVEStore
    QVariantList dictArrayForFile() override { return contextsDictArray(); }
    void setObjectsFromFile(const QVariantList &dictionaries) override { setContexts(dictionaries); }
    quint32 currentObjectID() const override;
    void setNextObjectID(quint32 id) override;
    quint32 nextObjectID() override;
    int objectCount() const override { return int(m_contexts.size()); }
    void removeAllObjects() override;
    void addObjectDictionary(const QVariantMap &dictionary) override { addContextObject(dictionary); }
    void postReload() override { reloadContexts(); }
    int rowOfObjectID(quint32 id) const override;
    std::optional<quint32> objectIDAtRow(int row) const override;

private:
    QVEContextsManager();

    std::vector<std::shared_ptr<QVContext>> m_contexts;
    QVEIDIndex m_index;
};
