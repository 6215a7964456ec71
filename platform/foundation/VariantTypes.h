#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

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

/// A copy of a value read from a property list that shares no memory with it, except for the
/// dictionaries' keys (few distinct ones, repeated throughout a file). An object that keeps part
/// of what it read for as long as it lives keeps this copy: the read values are freed together,
/// which they could not be while some of their pieces, scattered among them, were still used.
inline QVariant ownCopy(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString: {
        QString text = value.toString();
        text.detach();
        return text;
    }
    case QMetaType::QByteArray: {
        QByteArray bytes = value.toByteArray();
        bytes.detach();
        return bytes;
    }
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        QVariantList copy;
        copy.reserve(list.size());
        for (const QVariant &item : list)
            copy.append(ownCopy(item));
        return copy;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QVariantMap copy;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            copy.insert(copy.cend(), it.key(), ownCopy(it.value()));
        return copy;
    }
    default:
        // Numbers, booleans and dates live inside the value itself.
        return value;
    }
}

} // namespace qova
