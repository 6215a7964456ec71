#pragma once

#include <QStringList>
#include <QVariantMap>

/// The keys whose values differ between two edited-value maps (a step's before and after), so a
/// family can tell which control a step comes from (switches that never propose a name).
inline QStringList QVChangedKeys(const QVariantMap &before, const QVariantMap &after)
{
    QStringList keys;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (before.value(it.key()) != it.value())
            keys << it.key();
    }
    return keys;
}

/// Whether every changed key is one of keys (an empty change counts as such).
inline bool QVOnlyKeysChanged(const QVariantMap &before, const QVariantMap &after, const QStringList &keys)
{
    const QStringList changed = QVChangedKeys(before, after);
    for (const QString &key : changed) {
        if (!keys.contains(key))
            return false;
    }
    return true;
}
