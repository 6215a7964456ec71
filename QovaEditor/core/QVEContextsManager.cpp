/*
 * Keeps the editor's contexts in a vector in row order with an index from ID to row, which the
 * shared row helpers change together. Dictionaries become objects in insertContextObject, the one
 * way into the store, and dictValue gives them back for files, pasteboards and the other stores.
 * Loading uses setContexts and leaves no undo step; edits use addContexts and delContextsID, which
 * register each other as undo and post the updates. An addition never brings in a second universal
 * context, and substituteContext moves users from one context to another before the old one may be
 * deleted.
 */
#include "QVEContextsManager.h"

#include "QVContext.h"
#include "QVEHooks.h"
#include "QVEMainObject.h"
#include "QVENotifications.h"
#include "QVEPasteboard.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVEValues.h"
#include "QVEditorLog.h"
#include "QVHostServices.h"

#include "PropertyList.h"
#include "UndoManager.h"

#include <QMimeData>

using namespace QVEValues;
namespace N = QVENotifications;

namespace {
const QString kContextID = QStringLiteral("contextID");
const QString kContextName = QStringLiteral("contextname");
const QString kContextType = QStringLiteral("contexttype");
} // namespace

QVEContextsManager &QVEContextsManager::sharedManager()
{
    // Created on first use and never deleted, so undo steps that hold this stay valid until the
    // process ends.
    static QVEContextsManager *store = new QVEContextsManager();
    return *store;
}

QVEContextsManager::QVEContextsManager()
    : QVEStore(QVObjectFiles::Kind::Contexts, QStringLiteral("QVEContextsManager"))
{
    registerStore(this);
}

QVEContextsManager::~QVEContextsManager() = default;

std::shared_ptr<QVContext> QVEContextsManager::contextWithID(quint32 id) const
{
    // A negative row from the index means that no context has this ID.
    const qsizetype at = m_index.find(id, m_contexts);
    return at < 0 ? nullptr : m_contexts[size_t(at)];
}

int QVEContextsManager::rowOfObjectID(quint32 id) const
{
    return int(m_index.find(id, m_contexts));
}

std::optional<quint32> QVEContextsManager::objectIDAtRow(int row) const
{
    return idAtRow(m_contexts, row);
}

std::shared_ptr<QVContext> QVEContextsManager::objectAtRow(int row) const
{
    // The ID lookup serves as the range test, so a bad row never reaches the vector.
    return objectIDAtRow(row) ? m_contexts[size_t(row)] : nullptr;
}

std::shared_ptr<QVContext> QVEContextsManager::contextWithTypeWithParams(int type, const QVariantMap &params) const
{
    // Takes the first match in row order. For type 0 the parameters do not matter, since all
    // universal contexts are equal.
    for (const auto &context : m_contexts) {
        if (context->isEqualContextType(type, params))
            return context;
    }
    return nullptr;
}

std::vector<std::shared_ptr<QVContext>> QVEContextsManager::contextsOfType(int type) const
{
    std::vector<std::shared_ptr<QVContext>> found;
    for (const auto &context : m_contexts) {
        if (context->contextType() == type)
            found.push_back(context);
    }
    return found;
}

std::vector<std::shared_ptr<QVContext>> QVEContextsManager::contextsWithRuleType(int ruleType) const
{
    std::vector<std::shared_ptr<QVContext>> found;
    for (const auto &context : m_contexts) {
        for (const QVariant &rule : context->rulesDictArray()) {
            if (intValue(mapValue(rule).value(QStringLiteral("ruletype"))) == ruleType) {
                found.push_back(context);
                // One matching rule is enough; without the break a context with two rules of this
                // type would be listed twice.
                break;
            }
        }
    }
    return found;
}

QVariantList QVEContextsManager::contextsDictArray() const
{
    QVariantList array;
    array.reserve(qsizetype(m_contexts.size()));
    for (const auto &context : m_contexts)
        array.append(context->dictValue());
    return array;
}

void QVEContextsManager::setContexts(const QVariantList &dictionaries)
{
    for (const QVariant &dictionary : dictionaries)
        addContextObject(mapValue(dictionary));
}

void QVEContextsManager::addContextObject(const QVariantMap &dictionary)
{
    insertContextObject(dictionary, int(m_contexts.size()));
}

void QVEContextsManager::insertContextObject(const QVariantMap &dictionary, int index)
{
    // The size itself is a valid index and means the end: with 3 contexts, 0 to 3 are accepted and
    // 4 is refused.
    if (index < 0 || index > int(m_contexts.size())) {
        qCWarning(lcEditorStores, "QVEContextsManager insert at %d refused: the store holds %d objects", index,
            int(m_contexts.size()));
        return;
    }
    insertRow(m_contexts, m_index, size_t(index), QVContext::contextWithDictionaryInEditor(dictionary));
}

// Adds a single context as an edit by the user, with undo, title and editor. The universal case is
// tested here as well as in addContexts, because here the user gets an alert while there only the
// log is written.
void QVEContextsManager::newContextForType(int type)
{
    if (type == QVContext::Universal && !contextsOfType(QVContext::Universal).empty()) {
        QVHostServices::current()->runAlertPanel(
            QVEStrings::localized(QStringLiteral("PasAjouterContexte"), QStringLiteral("The context cannot be added")),
            QVEStrings::localized(QStringLiteral("DejaContexteUniversel"),
                QStringLiteral("There is already a context of all applications.")),
            QStringLiteral("OK"));
        return;
    }
    // Tested before newDataForType, which takes the next ID; a refused command thus uses none up.
    if (refuseWhenReadOnly("newContextForType"))
        return;
    addContexts({QVContext::newDataForType(type)}, false);
}

void QVEContextsManager::addContexts(const QVariantList &dictionaries, bool isUndo)
{
    if (dictionaries.isEmpty() || refuseWhenReadOnly("addContexts"))
        return;
    QList<quint32> ids;
    // Each context is stored before the next dictionary is looked at, so both tests also catch
    // repeats within the list. With an empty store and two dictionaries of type 0, the first goes
    // in and the second is refused.
    for (const QVariant &element : dictionaries) {
        const QVariantMap dictionary = mapValue(element);
        if (const auto id = idValue(dictionary.value(kContextID)); id && contextWithID(*id)) {
            qCWarning(
                lcEditorStores, "QVEContextsManager addContexts: context %u is there already, not added again", *id);
            continue;
        }
        if (intValue(dictionary.value(kContextType)) == QVContext::Universal
            && !contextsOfType(QVContext::Universal).empty()) {
            qCWarning(lcEditorStores, "QVEContextsManager addContexts: a second universal context is not added");
            continue;
        }
        addContextObject(dictionary);
        // addContextObject appends at the end, so the last element is the context just made.
        ids << m_contexts.back()->IDValue();
        if (!isUndo)
            m_contexts.back()->setIsNew(true);
    }
    // If every entry was skipped, no undo step or notification may follow.
    if (ids.isEmpty())
        return;
    // The step keeps IDs only. During an undo, delContextsID registers addContexts again, and that
    // becomes the redo.
    undoManager()->registerUndo([this, ids] { delContextsID(ids, true); });
    if (!isUndo) {
        setUndoTitle(countedTitle(QStringLiteral("AnnulerAjouterContextes"), QStringLiteral("Add %1 Contexts"),
            QStringLiteral("AnnulerAjouterContexte"), QStringLiteral("Add Context %1"), int(dictionaries.size()),
            stringValue(mapValue(dictionaries.first()).value(kContextName))));
        editContextsID(ids);
    }
    post(N::kUpdateContexts, N::updateInfo(N::Added, N::idList(ids)));
}

// Takes the contexts out one at a time, so an ID listed twice is simply not found the second time.
// canDelete may refuse or ask the user, and a context it refuses stays while the rest go on.
void QVEContextsManager::delContextsID(const QList<quint32> &ids, bool isUndo)
{
    QVariantList deleted;
    QString lastName;
    for (quint32 id : ids) {
        const auto context = contextWithID(id);
        if (!context || !context->canDelete())
            continue;
        // The dictionary is the only thing undo has to rebuild the context from, so it is taken
        // before the object leaves the store.
        deleted << context->dictValue();
        lastName = context->nameValue();
        // Out of the store first: its window, ended by willDelete, finds nothing left to delete.
        eraseRow(m_contexts, m_index, context);
        context->willDelete();
        // Only the "what" ID is sent, with no replacement; substituteContext sends both.
        post(N::kSubstituteContext, {{N::kWhatKey, idVariant(id)}});
    }
    if (deleted.isEmpty())
        return;
    // Keeps no rows, so contexts given back by undo are added at the end of the store.
    undoManager()->registerUndo([this, deleted] { addContexts(deleted, true); });
    if (!isUndo)
        setUndoTitle(countedTitle(QStringLiteral("AnnulerSupprimerContextes"), QStringLiteral("Delete %1 Contexts"),
            QStringLiteral("AnnulerSupprimerContexte"), QStringLiteral("Delete Context %1"), int(deleted.size()),
            lastName));
    post(N::kUpdateContexts, N::updateInfo(N::Deleted, N::idList(ids)));
    post(N::kUpdateShortcuts);
    post(N::kUpdateMenus);
    post(N::kUpdatePalettes);
}

// Hands each user of the old context over to the new one, then posts both IDs, and only then
// deletes the old context if asked.
void QVEContextsManager::substituteContext(
    const std::shared_ptr<QVContext> &oldContext, const std::shared_ptr<QVContext> &newContext, bool deleteOld)
{
    if (!oldContext || !newContext)
        return;
    // Users hold small references, not whole contexts. A context with ID 7 gives {"cutcontextID":
    // 7, "cutcontextactive": true}, and that is what is looked for and replaced.
    const QVariantMap oldRef = QVContext::newContextRefDictWithContextDict(oldContext->dictValue());
    const QVariantMap newRef = QVContext::newContextRefDictWithContextDict(newContext->dictValue());
    // Works on a snapshot, because each replacement can change the old context's list of users.
    for (QVLinkingObject *user : oldContext->linkedObjects().uniqueSnapshot()) {
        if (auto *object = dynamic_cast<QVEMainObject *>(user)) {
            // A user can be linked several times, so the replacement repeats until no link is
            // left. With 5 links in all, 3 of them this user's, and one removed per call, the loop
            // ends after 3 passes; the guard of 5 is the upper limit.
            for (int guard = oldContext->linkedObjects().size(); guard > 0 && oldContext->isLinkedToObject(user);
                 --guard) {
                const int before = oldContext->linkedObjects().size();
                object->replaceContextDict(oldRef, newRef);
                // A call that removed no link would not do better when repeated, so this user is
                // given up.
                if (oldContext->linkedObjects().size() == before)
                    break;
            }
        }
    }
    post(N::kSubstituteContext,
        {{N::kWhatKey, idVariant(oldContext->IDValue())}, {N::kWithKey, idVariant(newContext->IDValue())}});
    // Comes last, so that the old context has lost the users that could be moved before canDelete
    // looks at whether it is used.
    if (deleteOld)
        delContextsID({oldContext->IDValue()}, false);
}

void QVEContextsManager::editContextsID(const QList<quint32> &ids)
{
    for (quint32 id : ids) {
        const auto context = contextWithID(id);
        // A true answer from edit() means no new editor is needed; otherwise one is requested, and
        // if none is supplied the context is skipped.
        if (!context || context->edit())
            continue;
        if (auto editor = QVEWindowServices::current()->newContextEditor())
            context->editInEditor(editor);
    }
}

QMimeData *QVEContextsManager::copyContextsID(const QList<quint32> &ids) const
{
    return QVEPasteboard::mimeDataWithDictionaries(
        QVEPasteboard::kContextType, QVEPasteboard::kContextKey, exportDataForContextsID(ids));
}

// Follows the order of the given IDs and passes over unknown ones, so the result may be empty.
QVariantList QVEContextsManager::exportDataForContextsID(const QList<quint32> &ids) const
{
    QVariantList data;
    for (quint32 id : ids) {
        if (const auto context = contextWithID(id))
            data << context->dictValue();
    }
    return data;
}

bool QVEContextsManager::exportContextsID(const QList<quint32> &ids)
{
    const auto path = QVEWindowServices::current()->saveExchangeFilePath(
        QVEStrings::localized(QStringLiteral("ExporterContextes"), QStringLiteral("Export Contexts")),
        QVEStrings::localized(QStringLiteral("ContextesExportes"), QStringLiteral("Contexts")));
    // A cancelled panel ends quietly; only a failed write reaches the log line and the alert
    // below.
    if (!path)
        return false;
    QString error;
    if (qova::PropertyList::writeFile(
            *path, QVariantMap {{QStringLiteral("exportedcontexts"), exportDataForContextsID(ids)}}, &error))
        return true;
    qCWarning(lcEditorStores, "QVEContextsManager export to %s failed: %s", qPrintable(*path), qPrintable(error));
    QVHostServices::current()->runAlertPanel(
        QVEStrings::localized(QStringLiteral("ErreurFichier"), QStringLiteral("File error")),
        QVEStrings::localized(
            QStringLiteral("ContextesPasExportes"), QStringLiteral("The contexts were not exported.")),
        QStringLiteral("OK"));
    return false;
}

void QVEContextsManager::newShortcutWithContextsID(const QList<quint32> &ids)
{
    const QVariantList dictionaries = exportDataForContextsID(ids);
    // No shortcut is requested when none of the IDs was found.
    if (!dictionaries.isEmpty())
        QVEShortcutsManager::sharedManager().newShortcutWithContexts(dictionaries);
}

int QVEContextsManager::sortContextsNameAscending(const QVContext &a, const QVContext &b)
{
    return compareIgnoringCase(a.nameValue(), b.nameValue());
}

void QVEContextsManager::newMenuWithContextsID(const QList<quint32> &ids)
{
    newObjectInStoreNamed(QStringLiteral("QVEMenusManager"), Source::Contexts, exportDataForContextsID(ids));
}

void QVEContextsManager::newPaletteWithContextsID(const QList<quint32> &ids)
{
    newObjectInStoreNamed(QStringLiteral("QVEPalettesManager"), Source::Contexts, exportDataForContextsID(ids));
}

void QVEContextsManager::updateContextsWithDictionary(const QVariantMap &userInfo)
{
    post(N::kUpdateContexts, userInfo);
}

void QVEContextsManager::updateContexts()
{
    post(N::kUpdateContexts, N::updateInfo(N::Changed));
}

void QVEContextsManager::reloadContexts()
{
    post(N::kUpdateContexts, N::updateInfo(N::Reload));
}

quint32 QVEContextsManager::currentObjectID() const
{
    // QVContext owns the counter, so newDataForType and this store hand out IDs from one sequence.
    return QVContext::currentContextID();
}

void QVEContextsManager::setNextObjectID(quint32 id)
{
    QVContext::setNextContextID(id);
}

quint32 QVEContextsManager::nextObjectID()
{
    return QVContext::nextContextID();
}

void QVEContextsManager::removeAllObjects()
{
    resetRows(m_contexts, m_index);
    // Drops the undo steps, not contexts: they refer to content that has just gone.
    undoManager()->removeAllActions();
    setReadOnly(false);
}
