#pragma once

#include <QVariant>

namespace qova {

/// Whether a value read from a property list or a message holds a whole number (of any width).
inline bool isIntegerVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

/// Whether it holds a number: a whole number or a real one, and with booleanCounts a boolean too
/// (the other platform's number objects carry booleans, and some stored values rely on it).
inline bool isNumberVariant(const QVariant &value, bool booleanCounts = false)
{
    const int type = value.typeId();
    return isIntegerVariant(value) || type == QMetaType::Double || type == QMetaType::Float
        || (booleanCounts && type == QMetaType::Bool);
}

} // namespace qova
