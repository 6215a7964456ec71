/*
 * Implements the part of a store that does not depend on its object type: default answers for the
 * virtual calls, a process-wide table of stores by class name, the read-only and removed-object
 * refusals, undo titles and ID counting. Registration puts a raw pointer in the table, and
 * look-ups by name or kind return null when nothing matches. newObjectInStoreNamed uses that table
 * to pass a selection's dictionaries to another store's newObjectWith. The refusals return true to
 * tell the caller to stop, and log why.
 */
#include "QVEStore.h"

#include "QVEMainObject.h"

#include "QVEStrings.h"
#include "QVEditorLog.h"

#include "NotificationCenter.h"
#include "UndoManager.h"

#include <QHash>
#include <limits>

namespace {

QHash<QString, QVEStore *> &storesByName()
{
    // Built on the first call, so a store registering during static initialization still finds a
    // constructed table.
    static QHash<QString, QVEStore *> stores;
    return stores;
}

} // namespace

QVEStore::QVEStore(QVObjectFiles::Kind kind, const QString &className)
    : m_kind(kind)
    , m_className(className)
    , m_undoManager(std::make_unique<qova::UndoManager>())
    , m_rowSignals(std::make_unique<QVEStoreSignals>())
{
}

QVEStore::~QVEStore()
{
    // The table does not own its stores; an entry left behind would dangle.
    unregisterStore(this);
}

QVEMainObject *QVEStore::mainObjectWithID(quint32) const
{
    return nullptr;
}

int QVEStore::rowOfObjectID(quint32) const
{
    return -1;
}

std::optional<quint32> QVEStore::objectIDAtRow(int row) const
{
    // Any row counts as outside here, even one below objectCount(), until a store overrides this.
    logRowOutside(row, objectCount());
    return std::nullopt;
}

QVEMainObject *QVEStore::mainObjectAtRow(int) const
{
    return nullptr;
}

const std::vector<QVEListColumn> &QVEStore::listColumns() const
{
    // Static because the caller gets a reference that must outlive the call.
    static const std::vector<QVEListColumn> none;
    return none;
}

void QVEStore::announceChange(quint32 id) const
{
    Q_EMIT m_rowSignals->objectChanged(id);
}

void QVEStore::logRowOutside(int row, int count) const
{
    qCWarning(lcEditorStores, "%s: row %d is outside the store's %d objects", qPrintable(m_className), row, count);
}

bool QVEStoreMembership::refuseWhenRemoved(const char *className, const char *setter, quint32 id) const
{
    // Objects that are Apart pass as well as Stored ones, so an object can be set up before it
    // joins a store.
    if (m_storeState != State::Removed)
        return false;
    qCWarning(lcEditorStores, "%s %s: %u is no longer in its store; nothing changed", className, setter, id);
    return true;
}

int QVEStore::compareIgnoringCase(const QString &a, const QString &b)
{
    const int order = QString::compare(a, b, Qt::CaseInsensitive);
    // QString::compare promises only the sign, so the result is folded: "abc" against "ABD" gives
    // -1.
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

bool QVEStore::newObjectWith(Source, const QVariantList &, const std::optional<QVariantList> &)
{
    qCWarning(lcEditorStores, "%s newObjectWith: this store makes no object of other objects", qPrintable(m_className));
    return false;
}

void QVEStore::newObjectInStoreNamed(const QString &className, Source source, const QVariantList &dictionaries,
    const std::optional<QVariantList> &contexts)
{
    if (dictionaries.isEmpty())
        return;
    if (QVEStore *store = storeNamed(className))
        store->newObjectWith(source, dictionaries, contexts);
    else
        qCWarning(lcEditorStores, "QVEStore: no store %s to make a new object in", qPrintable(className));
}

void QVEStore::setReadOnly(bool readOnly, const QString &reason)
{
    m_readOnly = readOnly;
    m_readOnlyReason = readOnly ? reason : QString();
}

bool QVEStore::refuseWhenReadOnly(const char *operation) const
{
    if (!m_readOnly)
        return false;
    qCWarning(lcEditorStores, "%s %s refused: %s could not be read and is kept as it is for this session (%s)",
        qPrintable(m_className), operation, qPrintable(QVObjectFiles::fileName(m_kind)), qPrintable(m_readOnlyReason));
    return true;
}

void QVEStore::registerStore(QVEStore *store)
{
    // A second store with the same class name replaces the first in the table.
    if (store)
        storesByName().insert(store->className(), store);
}

void QVEStore::unregisterStore(QVEStore *store)
{
    auto &stores = storesByName();
    for (auto it = stores.begin(); it != stores.end();) {
        // Matches the pointer, not the name, so destroying a replaced store leaves its successor's
        // entry in place.
        if (it.value() == store)
            it = stores.erase(it);
        else
            ++it;
    }
}

QVEStore *QVEStore::storeNamed(const QString &className)
{
    return storesByName().value(className);
}

QVEStore *QVEStore::storeForKind(QVObjectFiles::Kind kind)
{
    for (QVEStore *store : std::as_const(storesByName())) {
        if (store->kind() == kind)
            return store;
    }
    return nullptr;
}

QString QVEStore::countedTitle(const QString &pluralKey, const QString &pluralDefault, const QString &singularKey,
    const QString &singularDefault, int count, const QString &name)
{
    // A count of 3 fills the plural text with "3"; 1, and also 0, fills the singular text with the
    // name.
    if (count > 1)
        return QVEStrings::format(pluralKey, pluralDefault, {QString::number(count)});
    return QVEStrings::format(singularKey, singularDefault, {name});
}

void QVEStore::setUndoTitle(const QString &title) const
{
    if (m_undoManager->isUndoing() || m_undoManager->isRedoing())
        return;
    m_undoManager->setActionName(title);
}

void QVEStore::post(const QString &name, const QVariantMap &userInfo)
{
    qova::NotificationCenter::defaultCenter().post(name, userInfo);
}

quint32 QVEIDCounter::next()
{
    const quint32 id = m_value;
    if (m_value == std::numeric_limits<quint32>::max())
        qCWarning(lcEditorStores, "QVEIDCounter: the last ID %u is given; the counter starts again at 0", id);
    // Unsigned addition wraps: after 4294967295 is returned, the next call returns 0.
    ++m_value;
    return id;
}
