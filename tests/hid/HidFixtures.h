#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace qova::test {

// A report descriptor kept as hexadecimal text in tests/hid/data (lines starting with # are
// comments).
inline QByteArray descriptorFixture(const QString &name)
{
    QFile file(QStringLiteral(QOVA_HID_FIXTURES_DIR "/") + name + QStringLiteral(".hex"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray hex;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.trimmed().startsWith('#'))
            hex += line;
    }
    return QByteArray::fromHex(hex.simplified().replace(' ', ""));
}

inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int v : values)
        result.append(char(v));
    return result;
}

} // namespace qova::test
