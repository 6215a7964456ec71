/*
 * Passes key changes from a network state store on to observers registered by key name. The
 * constructor compiles the pattern and connects to the store; each change then runs through
 * keysChanged(), which picks the matching keys, and postNotification(), which calls the selectors.
 * Observers under the any-notification key are called before those registered for the posted name.
 * With an invalid pattern or no valid store, a warning is logged and no changes are followed.
 */
#include "IXSCNotificationCenter.h"

#include "QVAppl.h"

#include <NetworkStateStore.h>

#include <QLoggingCategory>
#include <QSet>

Q_LOGGING_CATEGORY(lcIXSC, "qova.engine.network")

IXSCNotificationCenter::IXSCNotificationCenter(std::shared_ptr<qova::NetworkStateStore> store, const QString &pattern)
    : m_store(std::move(store))
{
    setupKeyList(pattern);
}

IXSCNotificationCenter::~IXSCNotificationCenter()
{
    // The store is shared and may live on, and its connection holds a bare this pointer, so it
    // must be cut here.
    QObject::disconnect(m_connection);
}

void IXSCNotificationCenter::setupKeyList(const QString &pattern)
{
    // Anchored, so the pattern must cover the whole key: the pattern State matches State but not
    // State:/Network.
    m_pattern = QRegularExpression(QRegularExpression::anchoredPattern(pattern));
    if (!m_pattern.isValid()) {
        qCWarning(lcIXSC, "IXSCNotificationCenter: pattern %s is not a regular expression: %s", qPrintable(pattern),
            qPrintable(m_pattern.errorString()));
        return;
    }
    if (!m_store || !m_store->isValid()) {
        qCWarning(lcIXSC, "IXSCNotificationCenter: no network state store; network changes are not followed");
        return;
    }
    if (QVAppl::TraceRun()) {
        QStringList matching;
        for (const QString &key : m_store->keys()) {
            if (m_pattern.match(key).hasMatch())
                matching.append(key);
        }
        qCInfo(lcIXSC, "%s = (%s)", qPrintable(pattern), qPrintable(matching.join(QStringLiteral(", "))));
    }
    m_connection = QObject::connect(m_store.get(), &qova::NetworkStateStore::keysChanged, m_store.get(),
        [this](const QStringList &keys) { keysChanged(keys); });
}

void IXSCNotificationCenter::keysChanged(const QStringList &keys)
{
    for (const QString &key : keys) {
        if (m_pattern.isValid() && m_pattern.match(key).hasMatch())
            postNotification(key);
    }
}

bool IXSCNotificationCenter::postNotification(const QString &name)
{
    if (name.isNull()) {
        qCWarning(lcIXSC, "IXSCNotificationCenter postNotification: Notification name cannot be nil; refused");
        return false;
    }
    // Copies: an observer may add others while it is called.
    QList<std::shared_ptr<Observer>> records = m_observersForKeys.value(QLatin1String(kAnyNotification));
    for (const auto &record : m_observersForKeys.value(name)) {
        if (!records.contains(record))
            records.append(record);
    }
    for (const auto &record : std::as_const(records))
        record->selector(name);
    return true;
}

bool IXSCNotificationCenter::addObserver(const void *observer, Selector selector, const QString &name)
{
    if (!observer || !selector) {
        qCWarning(lcIXSC, "IXSCNotificationCenter addObserver: Observer cannot be nil; refused");
        return false;
    }
    // A null name subscribes to every notification. The observer pointer is only stored here, and
    // adding the same one twice under a name gives two records and so two calls per notification.
    const QString key = name.isNull() ? QLatin1String(kAnyNotification) : name;
    m_observersForKeys[key].append(std::make_shared<Observer>(Observer {observer, std::move(selector)}));
    return true;
}
