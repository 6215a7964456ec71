#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace qova::test {

// A property list of about a megabyte, different for each version, so that writing it takes
// long enough to be interrupted half-way.
inline QVariantMap bigPlist(int version)
{
    QVariantList items;
    for (int k = 0; k < 3000; ++k) {
        items.append(QVariantMap {
            {"index", qint64(k)},
            {"name", QStringLiteral("item %1 of version %2").arg(k).arg(version)},
            {"blob", QByteArray(200, char('a' + version % 26))},
        });
    }
    return {{"version", qint64(version)}, {"items", items}};
}

} // namespace qova::test
