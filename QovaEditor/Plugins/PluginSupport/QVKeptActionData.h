#pragma once

#include <QByteArray>
#include <QVariantMap>

/// A family's "actiondata" as the engine keeps it for as long as it runs, only to give it back
/// (dataValue()): packed into one block of bytes instead of a dictionary of many small
/// allocations. What packing would not give back exactly stays a dictionary.
class QVKeptActionData
{
public:
    void keep(const QVariantMap &data);
    QVariantMap value() const;

private:
    QByteArray m_packed;
    QVariantMap m_unpacked;
};
