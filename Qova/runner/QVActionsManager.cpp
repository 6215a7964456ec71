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
    {
        std::lock_guard lock(m_mutex);
        m_actions.clear();
        m_index.clear();
        m_actions.reserve(array.size());
        m_index.reserve(array.size());
    }
    QVEngineStores::forEachDictionary(array, lcQVActionsManager(), "QVActionsManager setActions", "actionsarray",
        [this](const QVariantMap &dictionary) { addActionObject(dictionary); });
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVActionsManager, "QVActionsManager setActions: %d actions", count());
}

void QVActionsManager::addActionObject(const QVariantMap &dictionary)
{
    insertActionObject(dictionary, count());
}

void QVActionsManager::insertActionObject(const QVariantMap &dictionary, int index)
{
    if (index < 0 || index > count()) {
        qCWarning(lcQVActionsManager, "error insertActionObject %d < %d for %s", index, count(),
            qPrintable(dictionary.value(QStringLiteral("actionname"), QStringLiteral("unknown")).toString()));
        return;
    }
    const QVariant notUsed = dictionary.value(QStringLiteral("actionnotused"));
    if (notUsed.toBool()) {
        if (QVAppl::TraceMgrEng())
            qCInfo(lcQVActionsManager, "QVActionsManager: action %s is not used; not built",
                qPrintable(dictionary.value(QStringLiteral("actionID")).toString()));
        return;
    }
    bool classMissing = false;
    std::shared_ptr<QVAction> action = QVAction::actionWithDictionaryInLauncher(dictionary, &classMissing);
    if (!action) {
        qCWarning(lcQVActionsManager, "QVActionsManager: the action %s cannot be built; left out",
            qPrintable(dictionary.value(QStringLiteral("actionname")).toString()));
        return;
    }
    if (classMissing)
        QVRunServices::shared().addMissingPlugin(action->className());
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVActionsManager, "QVActionsManager insertActionObject %u '%s' (%s)", action->IDValue(),
            qPrintable(action->nameValue()), qPrintable(action->className()));
    std::lock_guard lock(m_mutex);
    const qsizetype at = std::min<qsizetype>(index, m_actions.size());
    m_actions.insert(at, action);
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
    return m_actions;
}

int QVActionsManager::count() const
{
    std::lock_guard lock(m_mutex);
    return int(m_actions.size());
}

void QVActionsManager::resetActions()
{
    std::lock_guard lock(m_mutex);
    m_actions.clear();
    m_index.clear();
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVActionsManager, "QVActionsManager resetActions");
}
