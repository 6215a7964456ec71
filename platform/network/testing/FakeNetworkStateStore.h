#pragma once

#include "NetworkStateStore.h"

#include <QHash>

namespace qova {

/// Network state for tests: the test sets and removes keys and announces the changes.
class FakeNetworkStateStore : public NetworkStateStore
{
    Q_OBJECT

public:
    using NetworkStateStore::NetworkStateStore;
    bool isValid() const override { return true; }
    QVariant valueForKey(const QString &key) const override { return m_values.value(key); }
    QStringList keys() const override { return m_values.keys(); }

    /// Sets (or, with an invalid value, removes) the keys, then announces them in this order.
    void change(const QList<std::pair<QString, QVariant>> &changes)
    {
        QStringList keys;
        for (const auto &[key, value] : changes) {
            if (value.isValid())
                m_values.insert(key, value);
            else
                m_values.remove(key);
            keys.append(key);
        }
        Q_EMIT keysChanged(keys);
    }

private:
    QHash<QString, QVariant> m_values;
};

} // namespace qova
