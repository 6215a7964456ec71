#include "QVEValues.h"

#include "TextForms.h"
#include "VariantTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

namespace {

// Equal containers of one reading, each kept once. Containers are made canonical from the
// inside out: two containers are equal exactly when their scalars are equal with their types
// and their containers are the very same canonical copies, so a look-up never walks deeper
// than one level.
class SharedValues
{
public:
    void share(QVariant &value)
    {
        const int type = value.typeId();
        if (type == QMetaType::QVariantMap) {
            // Taken out of the value first, so that changing it in place copies nothing.
            QVariantMap map = value.toMap();
            value = QVariant();
            bool poolable = true;
            size_t hash = 1;
            for (auto it = map.begin(); it != map.end(); ++it) {
                share(it.value());
                hash = qHashMulti(hash, it.key(), shallowHash(it.value(), &poolable));
            }
            value = QVariant(std::move(map));
            if (poolable)
                pool(value, hash);
        } else if (type == QMetaType::QVariantList) {
            QVariantList list = value.toList();
            value = QVariant();
            bool poolable = true;
            size_t hash = 2;
            for (QVariant &item : list) {
                share(item);
                hash = qHashMulti(hash, shallowHash(item, &poolable));
            }
            value = QVariant(std::move(list));
            if (poolable)
                pool(value, hash);
        }
    }

private:
    // Dates and other rare types are left unshared: only what compares exactly is pooled.
    static size_t shallowHash(const QVariant &value, bool *poolable)
    {
        switch (value.typeId()) {
        case QMetaType::QVariantMap: {
            const QVariantMap map = value.toMap();
            return map.isEmpty() ? 3 : qHash(quintptr(&*map.cbegin()));
        }
        case QMetaType::QVariantList: {
            const QVariantList list = value.toList();
            return list.isEmpty() ? 4 : qHash(quintptr(list.constData()));
        }
        case QMetaType::QString:
            return qHash(value.toString());
        case QMetaType::QByteArray:
            return qHash(value.toByteArray());
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return qHashMulti(value.typeId(), value.toULongLong());
        case QMetaType::Double: {
            const double d = value.toDouble();
            quint64 bits = 0;
            std::memcpy(&bits, &d, sizeof bits);
            return qHash(bits);
        }
        default:
            *poolable = false;
            return 0;
        }
    }

    static bool sameScalarOrCopy(const QVariant &a, const QVariant &b)
    {
        if (a.typeId() != b.typeId())
            return false;
        switch (a.typeId()) {
        case QMetaType::QVariantMap: {
            const QVariantMap x = a.toMap();
            const QVariantMap y = b.toMap();
            return (x.isEmpty() && y.isEmpty()) || x.isSharedWith(y);
        }
        case QMetaType::QVariantList: {
            const QVariantList x = a.toList();
            const QVariantList y = b.toList();
            return (x.isEmpty() && y.isEmpty()) || x.isSharedWith(y);
        }
        case QMetaType::Double: {
            // Bit for bit: 0.0 and -0.0 are written differently.
            const double x = a.toDouble();
            const double y = b.toDouble();
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        default:
            return a == b;
        }
    }

    static bool sameContainer(const QVariant &a, const QVariant &b)
    {
        if (a.typeId() != b.typeId())
            return false;
        if (a.typeId() == QMetaType::QVariantMap) {
            const QVariantMap x = a.toMap();
            const QVariantMap y = b.toMap();
            if (x.size() != y.size())
                return false;
            for (auto i = x.cbegin(), j = y.cbegin(); i != x.cend(); ++i, ++j) {
                if (i.key() != j.key() || !sameScalarOrCopy(i.value(), j.value()))
                    return false;
            }
            return true;
        }
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!sameScalarOrCopy(x.at(i), y.at(i)))
                return false;
        }
        return true;
    }

    void pool(QVariant &value, size_t hash)
    {
        std::vector<QVariant> &candidates = m_pool[hash];
        for (const QVariant &candidate : candidates) {
            if (sameContainer(candidate, value)) {
                value = candidate;
                return;
            }
        }
        candidates.push_back(value);
    }

    std::unordered_map<size_t, std::vector<QVariant>> m_pool;
};

} // namespace

namespace QVEValues {

void shareEqualValues(QVariantList &objects)
{
    SharedValues shared;
    // The objects themselves differ (their IDs): only what they hold is shared.
    for (QVariant &object : objects) {
        if (object.typeId() != QMetaType::QVariantMap)
            continue;
        QVariantMap map = object.toMap();
        object = QVariant();
        for (auto it = map.begin(); it != map.end(); ++it)
            shared.share(it.value());
        object = QVariant(std::move(map));
    }
}

std::optional<quint32> idValue(const QVariant &value)
{
    if (qova::isIntegerVariant(value)) {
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
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        if (std::isfinite(d) && d >= 0 && d <= double(std::numeric_limits<quint32>::max()) && d == std::floor(d))
            return quint32(d);
        return std::nullopt;
    }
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

QString idText(const QVariant &value)
{
    if (qova::isIntegerVariant(value)) {
        if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::UInt)
            return QString::number(value.toULongLong());
        return QString::number(value.toLongLong());
    }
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
        return text == QLatin1String("yes") || text == QLatin1String("true") || text.toInt() != 0;
    }
    return false;
}

QString stringValue(const QVariant &value)
{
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
        if (qova::isIntegerVariant(a) && qova::isIntegerVariant(b)) {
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
