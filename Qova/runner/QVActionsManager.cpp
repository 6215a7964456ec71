/*
 * Holds the engine's list of built actions together with an ID index over it, both guarded by one
 * mutex. A set can be built directly by setActions(), or beforehand by buildActionsAside() and
 * parked with keepBuiltAside(), in which case setActions() moves the finished list and index in.
 * Both routes go through buildAction(), which touches no member. Actions are built and let go
 * outside the lock, so lookups wait only for short list operations.
 */
#include "QVActionsManager.h"

#include "QVAppl.h"
#include "QVEngineStores.h"
#include "QVRunServices.h"
#include "QVRunnerLog.h"

#include <QVAction.h>

QVActionsManager &QVActionsManager::sharedManager()
{
    static QVActionsManager *manager = new QVActionsManager;
    return *manager;
}

void QVActionsManager::setActions(const QVariantList &array)
{
    std::shared_ptr<BuiltAside> aside;
    {
        std::lock_guard lock(m_mutex);
        // The parked set is taken out whatever happens next, so a set built from another array is
        // dropped and cannot turn up at a later call.
        aside = std::exchange(m_aside, nullptr);
        if (aside && !aside->builtFrom(array))
            aside.reset();
        // Actions built below from the array belong to no batch, so holdsBatch() answers false for
        // them.
        m_batch = aside ? aside->batch : nullptr;
        if (aside) {
            // The index was filled against this very list, so the two move together under one
            // lock.
            m_actions = std::move(aside->objects);
            m_index = std::move(aside->index);
        } else {
            m_actions.clear();
            m_index.clear();
            m_actions.reserve(array.size());
            m_index.reserve(array.size());
        }
    }
    if (aside) {
        // Building aside only collected these class names, as it may run on any thread; they are
        // passed on here, once the set is really in use.
        for (const QString &className : std::as_const(aside->missingClasses))
            QVRunServices::shared().addMissingPlugin(className);
        if (QVAppl::TraceMgrEng())
            qCInfo(lcQVActionsManager, "QVActionsManager setActions: %d actions built aside", count());
        return;
    }
    // The mutex must be free by now: each addActionObject() locks it again, and a std::mutex
    // cannot be locked twice by one thread.
    QVEngineStores::forEachDictionary(array, lcQVActionsManager(), "QVActionsManager setActions", "actionsarray",
        [this](const QVariantMap &dictionary) { addActionObject(dictionary); });
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVActionsManager, "QVActionsManager setActions: %d actions", count());
}

std::shared_ptr<QVActionsManager::BuiltAside> QVActionsManager::buildActionsAside(
    const QVariantList &array, std::shared_ptr<const int> batch)
{
    auto aside = std::make_shared<BuiltAside>(array, std::move(batch));
    QVEngineStores::forEachDictionary(array, lcQVActionsManager(), "QVActionsManager setActions", "actionsarray",
        [&aside](const QVariantMap &dictionary) {
            QString missingClass;
            if (auto action = buildAction(dictionary, &missingClass))
                aside->append(std::move(action));
            // Ten actions of one absent class leave a single entry here.
            if (!missingClass.isEmpty() && !aside->missingClasses.contains(missingClass))
                aside->missingClasses.append(missingClass);
        });
    return aside;
}

void QVActionsManager::keepBuiltAside(std::shared_ptr<BuiltAside> actions)
{
    std::lock_guard lock(m_mutex);
    m_aside = std::move(actions);
}

bool QVActionsManager::holdsBatch(const std::shared_ptr<const int> &batch) const
{
    std::lock_guard lock(m_mutex);
    // The pointers are compared, not the numbers behind them. A null batch matches nothing, even
    // while m_batch is null too.
    return batch && m_batch == batch;
}

// Returns null for an action marked as not used and for one that cannot be built. A placeholder
// for an absent class is returned like any action, with its class name written to missingClass;
// otherwise missingClass is left untouched, so callers pass an empty string.
std::shared_ptr<QVAction> QVActionsManager::buildAction(const QVariantMap &dictionary, QString *missingClass)
{
    const QVariant notUsed = dictionary.value(QStringLiteral("actionnotused"));
    // A dictionary without the key gives an invalid variant, which reads as false, so the action
    // is built.
    if (notUsed.toBool()) {
        if (QVAppl::TraceMgrEng())
            qCInfo(lcQVActionsManager, "QVActionsManager: action %s is not used; not built",
                qPrintable(dictionary.value(QStringLiteral("actionID")).toString()));
        return nullptr;
    }
    bool classMissing = false;
    std::shared_ptr<QVAction> action = QVAction::actionWithDictionaryInLauncher(dictionary, &classMissing);
    if (!action) {
        qCWarning(lcQVActionsManager, "QVActionsManager: the action %s cannot be built; left out",
            qPrintable(dictionary.value(QStringLiteral("actionname")).toString()));
        return nullptr;
    }
    if (classMissing)
        *missingClass = action->className();
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVActionsManager, "QVActionsManager insertActionObject %u '%s' (%s)", action->IDValue(),
            qPrintable(action->nameValue()), qPrintable(action->className()));
    return action;
}

void QVActionsManager::addActionObject(const QVariantMap &dictionary)
{
    insertActionObject(dictionary, count());
}

void QVActionsManager::insertActionObject(const QVariantMap &dictionary, int index)
{
    // An index equal to the count appends: with 3 actions, 0 to 3 are accepted, while -1 and 4 are
    // logged and nothing is built.
    if (index < 0 || index > count()) {
        qCWarning(lcQVActionsManager, "error insertActionObject %d < %d for %s", index, count(),
            qPrintable(dictionary.value(QStringLiteral("actionname"), QStringLiteral("unknown")).toString()));
        return;
    }
    QString missingClass;
    std::shared_ptr<QVAction> action = buildAction(dictionary, &missingClass);
    if (!missingClass.isEmpty())
        QVRunServices::shared().addMissingPlugin(missingClass);
    if (!action)
        return;
    std::lock_guard lock(m_mutex);
    // The lock was not held while building, so the list may have shrunk since the check. An index
    // of 5 checked against 5 actions becomes 0 if the list was emptied meanwhile.
    const qsizetype at = std::min<qsizetype>(index, m_actions.size());
    m_actions.insert(at, action);
    // Told after the insertion and under the same lock, so that no lookup sees the index and the
    // list disagree.
    m_index.inserted(m_actions, at);
}

std::shared_ptr<QVAction> QVActionsManager::actionWithID(quint32 id) const
{
    std::lock_guard lock(m_mutex);
    return m_index.find(m_actions, id);
}

QList<std::shared_ptr<QVAction>> QVActionsManager::actionsArray() const
{
    std::lock_guard lock(m_mutex);
    // The caller gets its own list, which it can walk without the lock; its shared pointers keep
    // the actions alive through a reset.
    return m_actions;
}

int QVActionsManager::count() const
{
    std::lock_guard lock(m_mutex);
    return int(m_actions.size());
}

void QVActionsManager::resetActions()
{
    QList<std::shared_ptr<QVAction>> actions;
    {
        std::lock_guard lock(m_mutex);
        // Swapped out so that no action is destroyed while the mutex is held. A set parked in
        // m_aside is left alone, since it waits for the setActions() that follows a reset.
        actions.swap(m_actions);
        m_index.clear();
        m_batch.reset();
    }
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVActionsManager, "QVActionsManager resetActions");
    QVEngineStores::letGo(std::move(actions));
}
