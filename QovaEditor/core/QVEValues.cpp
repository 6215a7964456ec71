/*
 * Reads loosely typed values out of object dictionaries and compares whole trees of them. The
 * readers look at the stored type first and then convert, so a value of an unexpected kind gives a
 * neutral result instead of a surprising conversion. The narrower helpers rest on the general
 * ones: idOr0 on idValue, rectFromValue on stringValue, withList on mapValue. plistEqual calls
 * itself for maps and lists. No state is kept between calls.
 */
#include "QVEValues.h"

#include "TextForms.h"
#include "VariantTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <cmath>
#include <limits>

namespace QVEValues {

std::optional<quint32> idValue(const QVariant &value)
{
    if (qova::isIntegerVariant(value)) {
        // Unsigned types are read as unsigned and checked before narrowing: 4294967296 is refused,
        // where a plain cast to quint32 would wrap it to 0.
        if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::UInt
            || value.typeId() == QMetaType::ULong || value.typeId() == QMetaType::UShort) {
            const quint64 n = value.toULongLong();
            if (n > std::numeric_limits<quint32>::max())
                return std::nullopt;
            return quint32(n);
        }
        const qint64 n = value.toLongLong();
        if (n < 0 || n > qint64(std::numeric_limits<quint32>::max()))
            return std::nullopt;
        return quint32(n);
    }
    // The range is tested before the cast, since casting an out-of-range double is undefined. 7.0
    // gives 7; 7.5, -1.0 and NaN give nothing.
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        if (std::isfinite(d) && d >= 0 && d <= double(std::numeric_limits<quint32>::max()) && d == std::floor(d))
            return quint32(d);
        return std::nullopt;
    }
    // Spaces around the number are allowed, so " 42 " gives 42. Empty text or text with other
    // characters fails to parse and ends as no ID.
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qulonglong n = value.toString().trimmed().toULongLong(&ok);
        if (ok && n <= std::numeric_limits<quint32>::max())
            return quint32(n);
    }
    return std::nullopt;
}

quint32 idOr0(const QVariant &value)
{
    return idValue(value).value_or(0);
}

// Unlike idValue, this checks no range and does not parse text: -3 gives "-3", and a string comes
// back trimmed but otherwise as it was.
QString idText(const QVariant &value)
{
    if (qova::isIntegerVariant(value)) {
        if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::UInt)
            return QString::number(value.toULongLong());
        return QString::number(value.toLongLong());
    }
    // 17 significant digits are enough to tell any two doubles apart, and a whole value such as
    // 12.0 still gives "12".
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 17);
    if (value.typeId() == QMetaType::QString)
        return value.toString().trimmed();
    return {};
}

qint64 intValue(const QVariant &value)
{
    if (qova::isIntegerVariant(value) || value.typeId() == QMetaType::Bool)
        return value.toLongLong();
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return 0;
        // The limits lie a little inside the qint64 range (about 9.22e18), so the cast below never
        // sees a value it cannot hold. Larger values are clamped, not wrapped.
        if (d >= 9.2e18)
            return std::numeric_limits<qint64>::max();
        if (d <= -9.2e18)
            return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    if (value.typeId() == QMetaType::QString)
        return value.toString().trimmed().toLongLong();
    return 0;
}

double doubleValue(const QVariant &value)
{
    if (qova::isNumberVariant(value, true))
        return value.toDouble();
    // Text is read with a decimal point whatever the user's locale; text that does not parse gives
    // 0.
    if (value.typeId() == QMetaType::QString)
        return value.toString().trimmed().toDouble();
    return 0;
}

bool boolValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (qova::isNumberVariant(value))
        return value.toDouble() != 0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        // "YES", "true" and "2" are true. "no", "0" and empty text are false, and so is "0.5",
        // because toInt reads whole numbers.
        return text == QLatin1String("yes") || text == QLatin1String("true") || text.toInt() != 0;
    }
    return false;
}

QString stringValue(const QVariant &value)
{
    // The exact type is required because QVariant::toString would turn the number 5 into "5"; here
    // it gives an empty string.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QVariantMap mapValue(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

QVariantList listValue(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList();
}

// The map is taken by value, so the caller's copy stays as it was. A list already under the key is
// replaced, and the new one keeps the order and length of objects.
QVariantMap withList(
    QVariantMap data, const QString &key, const QVariantList &objects, QVariantMap (*make)(const QVariantMap &))
{
    QVariantList list;
    for (const QVariant &object : objects)
        list.append(make(mapValue(object)));
    data.insert(key, list);
    return data;
}

bool plistEqual(const QVariant &a, const QVariant &b)
{
    const bool aNumber = qova::isNumberVariant(a);
    const bool bNumber = qova::isNumberVariant(b);
    if (aNumber || bNumber) {
        if (!(aNumber && bNumber))
            return false;
        // Integers are not compared as doubles, which would make 9007199254740992 and
        // 9007199254740993 equal.
        if (qova::isIntegerVariant(a) && qova::isIntegerVariant(b)) {
            // A value above INT64_MAX would turn negative in toLongLong, so that
            // 18446744073709551615 would match -1. Such values equal only each other.
            const bool aUnsigned = a.typeId() == QMetaType::ULongLong && a.toULongLong() > quint64(INT64_MAX);
            const bool bUnsigned = b.typeId() == QMetaType::ULongLong && b.toULongLong() > quint64(INT64_MAX);
            if (aUnsigned || bUnsigned)
                return aUnsigned && bUnsigned && a.toULongLong() == b.toULongLong();
            return a.toLongLong() == b.toLongLong();
        }
        return a.toDouble() == b.toDouble();
    }
    if (a.typeId() != b.typeId())
        return false;
    switch (a.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap ma = a.toMap();
        const QVariantMap mb = b.toMap();
        // With equal sizes, finding each key of one map in the other proves that the key sets are
        // the same.
        if (ma.size() != mb.size())
            return false;
        for (auto it = ma.cbegin(); it != ma.cend(); ++it) {
            const auto other = mb.constFind(it.key());
            if (other == mb.constEnd() || !plistEqual(it.value(), other.value()))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantList: {
        const QVariantList la = a.toList();
        const QVariantList lb = b.toList();
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i) {
            if (!plistEqual(la.at(i), lb.at(i)))
                return false;
        }
        return true;
    }
    // Two invalid variants count as equal.
    case QMetaType::UnknownType:
        return true;
    default:
        return a == b;
    }
}

QString rectString(const QRectF &rect)
{
    return qova::stringFromRect(rect);
}

QRectF rectFromValue(const QVariant &value)
{
    return qova::rectFromString(stringValue(value));
}

} // namespace QVEValues
