/*
 * Stores one QVariantMap either as a block of QDataStream bytes or as the map itself. keep()
 * checks the value types first and packs when they survive the round trip, otherwise it holds the
 * map as it is. value() reads whichever form was filled and rebuilds a packed map on each call.
 * pack() and unpack() must use the same stream version, or the bytes may be read differently from
 * how they were written.
 */
#include "QVKeptActionData.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QVariantList>

#include <algorithm>

namespace {

constexpr QDataStream::Version kVersion = QDataStream::Qt_6_4;

QByteArray pack(const QVariantMap &data, bool *ok)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kVersion);
    out << data;
    *ok = out.status() == QDataStream::Ok;
    return bytes;
}

// Values the stream writes with their exact type and gives back the same: those a property list
// holds. Anything else stays a dictionary.
bool packsExactly(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    case QMetaType::QDateTime:
        return value.toDateTime().timeSpec() == Qt::UTC;
    // Containers are checked recursively, so a single unsupported value at any depth, such as a
    // date in local time, leaves the whole map unpacked.
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        return std::all_of(list.cbegin(), list.cend(), packsExactly);
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        return std::all_of(map.cbegin(), map.cend(), packsExactly);
    }
    default:
        return false;
    }
}

QVariantMap unpack(const QByteArray &bytes, bool *ok)
{
    QVariantMap data;
    QDataStream in(bytes);
    in.setVersion(kVersion);
    in >> data;
    *ok = in.status() == QDataStream::Ok && in.atEnd();
    return data;
}

} // namespace

void QVKeptActionData::keep(const QVariantMap &data)
{
    // Both forms are cleared first, so that a second keep() cannot leave the old value beside the
    // new one.
    m_packed.clear();
    m_unpacked.clear();
    bool packed = false;
    QByteArray bytes;
    if (packsExactly(data))
        bytes = pack(data, &packed);
    if (packed) {
        bytes.squeeze();
        m_packed = bytes;
    } else {
        m_unpacked = data;
    }
}

QVariantMap QVKeptActionData::value() const
{
    // Packed bytes are not empty even for a map without entries, which still writes its 4-byte
    // count. Empty bytes therefore mean that the dictionary holds the value, or that nothing was
    // kept.
    if (m_packed.isEmpty())
        return m_unpacked;
    bool ok = false;
    return unpack(m_packed, &ok);
}
