/*
 * Reads typed values out of loosely typed property list dictionaries. Each reader looks up its
 * key, returns the empty value silently if the key is missing, and checks the stored type before
 * converting, because QVariant would otherwise convert many types without notice. Mismatches go
 * through wrongType() to the caller's log category. activeReferenceIDs() combines the list, map,
 * boolean and ID readers.
 */
#include "QVObjectDictValues.h"

#include <VariantTypes.h>

#include <cmath>
#include <limits>

namespace QVObjectDictValues {

namespace {

void wrongType(
    const QLoggingCategory &category, const QString &where, const char *key, const QVariant &value, const char *wanted)
{
    qCWarning(category, "%s: \"%s\" is a %s, not %s; left out", qPrintable(where), key, value.typeName(), wanted);
}

} // namespace

bool boolValue(const QVariantMap &map, const char *key, const QString &where, const QLoggingCategory &category)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    if (!value.isValid())
        return false;
    if (!qova::isNumberVariant(value, true)) {
        wrongType(category, where, key, value, "a boolean");
        return false;
    }
    // Compared as a double, so 0.5 counts as true; converting to an integer first would make it
    // false.
    return value.toDouble() != 0;
}

// Fractions are cut toward zero, 2.9 to 2 and -2.9 to -2, and values out of range are clamped:
// 3000000000 gives 2147483647.
int intValue(const QVariantMap &map, const char *key, const QString &where, const QLoggingCategory &category)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    if (!value.isValid())
        return 0;
    if (!qova::isNumberVariant(value, true)) {
        wrongType(category, where, key, value, "a number");
        return 0;
    }
    const double number = value.toDouble();
    // Infinity and NaN have no integer value, and converting them to int is undefined in C++, so
    // they read as 0.
    if (!std::isfinite(number))
        return 0;
    // The range is checked on the double before the conversion, which would be undefined outside
    // it.
    if (number > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (number < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return qova::isIntegerVariant(value) ? int(value.toLongLong()) : int(number);
}

// Gives 0 for a missing or mistyped ID alike, so callers cannot tell the two apart. A fractional
// number is refused, not rounded.
quint32 idValue(const QVariantMap &map, const char *key, const QString &where, const QLoggingCategory &category)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    if (!value.isValid())
        return 0;
    if (!qova::isIntegerVariant(value)) {
        wrongType(category, where, key, value, "an ID");
        return 0;
    }
    // Keeps the low 32 bits: -1 becomes 4294967295.
    return quint32(value.toLongLong());
}

QString stringValue(const QVariantMap &map, const char *key, const QString &where, const QLoggingCategory &category)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    if (!value.isValid())
        return QString();
    // The type must match exactly: the number 12 is logged and left out, where toString() would
    // have given "12".
    if (value.typeId() != QMetaType::QString) {
        wrongType(category, where, key, value, "a text");
        return QString();
    }
    return value.toString();
}

QByteArray dataValue(const QVariantMap &map, const char *key, const QString &where, const QLoggingCategory &category)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    if (!value.isValid())
        return QByteArray();
    // A text is refused here, although QVariant could turn it into bytes.
    if (value.typeId() != QMetaType::QByteArray) {
        wrongType(category, where, key, value, "data");
        return QByteArray();
    }
    return value.toByteArray();
}

QVariantList listValue(const QVariantMap &map, const char *key, const QString &where, const QLoggingCategory &category)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    if (!value.isValid())
        return {};
    if (value.typeId() != QMetaType::QVariantList) {
        wrongType(category, where, key, value, "an array");
        return {};
    }
    return value.toList();
}

// Takes the value itself instead of a key, so it also serves for list elements. An invalid value
// gives an empty map without a log line; callers skip on isEmpty().
QVariantMap mapValue(const QVariant &value, const char *what, const QString &where, const QLoggingCategory &category)
{
    if (value.typeId() != QMetaType::QVariantMap) {
        if (value.isValid())
            qCWarning(
                category, "%s: %s is a %s, not a dictionary; left out", qPrintable(where), what, value.typeName());
        return {};
    }
    return value.toMap();
}

// Inactive references are dropped before their ID is read. An active one with ID 5, an inactive
// one with 6 and an active one without an ID give 5, 0.
QList<quint32> activeReferenceIDs(const QVariantMap &map, const char *arrayKey, const char *activeKey,
    const char *idKey, const QString &where, const QLoggingCategory &category)
{
    QList<quint32> ids;
    for (const QVariant &item : listValue(map, arrayKey, where, category)) {
        const QVariantMap reference = mapValue(item, "a reference", where, category);
        if (!reference.isEmpty() && boolValue(reference, activeKey, where, category))
            ids.append(idValue(reference, idKey, where, category));
    }
    return ids;
}

} // namespace QVObjectDictValues
