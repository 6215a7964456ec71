/*
 * Builds one fixed nested userInfo and compares two such values by type as well as content. Both
 * ends of an exchange can call the builder and check what arrived against it. The comparison walks
 * two trees in step, type first, then keys or sizes, then children, and adds each key or index to
 * a slash-separated path. It stops at the first mismatch, so an empty string means the trees are
 * equal.
 */
#pragma once
// The userInfo the test and its peer process exchange, and a comparison strict about types
// (QVariant's own == takes true for 1 and 1 for 1.0, which would hide a changed type).
#include <QDateTime>
#include <QTimeZone>
#include <QVariantMap>

namespace qova::test {

inline QVariantMap nestedUserInfo()
{
    // The explicit length 7 keeps the leading zero byte of "data"; measured as a C string, the
    // array would be empty. The 1 << 40 needs more than 32 bits.
    const QVariantMap inner {
        {QStringLiteral("flag"), true},
        {QStringLiteral("off"), false},
        {QStringLiteral("negative"), qint64(-42)},
        {QStringLiteral("big"), qint64(1) << 40},
        {QStringLiteral("data"), QByteArray("\x00\x01<&>\xfe\xff", 7)},
        {QStringLiteral("date"), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58), QTimeZone::utc())},
        {QStringLiteral("text"), QString::fromUtf8("Grüße — 日本語 🎹 <tag> & \"quotes\"")},
    };
    const QVariantList list {inner, QStringLiteral("second"), 3.5, QVariantList {}};
    return {
        {QStringLiteral("action"), QStringLiteral("runshortcut")},
        {QStringLiteral("param0"), QVariantMap {{QStringLiteral("exportedactions"), list}}},
        {QStringLiteral("empty"), QVariantMap {}},
        {QString::fromUtf8("clé"), QString()},
    };
}

// Empty when equal, else the path of the first difference.
inline QString differenceBetween(const QVariant &a, const QVariant &b, const QString &path = QStringLiteral("/"))
{
    // With equal types settled here, the branches below test only a's type before converting both
    // sides.
    if (a.metaType() != b.metaType())
        return path + QStringLiteral(": type %1 vs %2").arg(QLatin1String(a.typeName()), QLatin1String(b.typeName()));
    if (a.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap ma = a.toMap(), mb = b.toMap();
        // QMap lists its keys sorted, so equal lists mean the same key set, and mb.value() below
        // always finds its key.
        if (ma.keys() != mb.keys())
            return path + QStringLiteral(": keys ") + ma.keys().join(u',') + QStringLiteral(" vs ")
                + mb.keys().join(u',');
        for (auto it = ma.cbegin(); it != ma.cend(); ++it) {
            const QString d = differenceBetween(it.value(), mb.value(it.key()), path + it.key() + u'/');
            if (!d.isEmpty())
                return d;
        }
        return {};
    }
    if (a.metaType().id() == QMetaType::QVariantList) {
        const QVariantList la = a.toList(), lb = b.toList();
        if (la.size() != lb.size())
            return path + QStringLiteral(": %1 vs %2 elements").arg(la.size()).arg(lb.size());
        for (int i = 0; i < la.size(); ++i) {
            const QString d = differenceBetween(la.at(i), lb.at(i), path + QString::number(i) + u'/');
            if (!d.isEmpty())
                return d;
        }
        return {};
    }
    if (a != b)
        return path + QStringLiteral(": ") + a.toString() + QStringLiteral(" vs ") + b.toString();
    return {};
}

} // namespace qova::test
