#include "QVKeptActionData.h"

#include <QDataStream>
#include <QIODevice>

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
    m_packed.clear();
    m_unpacked.clear();
    bool packed = false;
    QByteArray bytes = pack(data, &packed);
    // The stream writes each value with its type: bytes that unpack to values which pack to the
    // same bytes again give back the very values that were kept, types included.
    bool unpacked = false;
    bool repacked = false;
    if (packed) {
        const QVariantMap again = unpack(bytes, &unpacked);
        packed = unpacked && pack(again, &repacked) == bytes && repacked;
    }
    if (packed) {
        bytes.squeeze();
        m_packed = bytes;
    } else {
        m_unpacked = data;
    }
}

QVariantMap QVKeptActionData::value() const
{
    if (m_packed.isEmpty())
        return m_unpacked;
    bool ok = false;
    return unpack(m_packed, &ok);
}
