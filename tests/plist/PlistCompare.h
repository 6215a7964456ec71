/*
 * Compares two QVariant trees for the tests and returns a gtest assertion result whose failure
 * text names the place of the first difference. The types must match before anything is converted;
 * maps and lists then recurse, each step adding its key or index to the path, as in
 * "/items/3/name/". Dates and doubles get their own rules, and other types fall through to
 * QVariant's own comparison, which no longer converts because the types are already equal.
 */
#pragma once

#include <QDateTime>
#include <QVariant>
#include <gtest/gtest.h>

#include <cmath>

namespace qova::test {

// Equal in value and in type, all the way down. QVariant's own == converts between numeric
// types (true == 1, qint64 3 == double 3.0), which would hide exactly the faults we look for.
inline ::testing::AssertionResult sameValue(
    const QVariant &actual, const QVariant &expected, const QString &at = QStringLiteral("/"))
{
    // This check must come first: the switch looks only at expected's type and converts actual to
    // it.
    if (actual.typeId() != expected.typeId())
        return ::testing::AssertionFailure()
            << qPrintable(at) << ": type " << actual.typeName() << ", expected " << expected.typeName();
    switch (expected.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap a = actual.toMap();
        const QVariantMap e = expected.toMap();
        // Both key lists are sorted, so this catches missing and extra keys alike, and a.value()
        // below never falls back to an invalid value.
        if (a.keys() != e.keys())
            return ::testing::AssertionFailure() << qPrintable(at) << ": keys " << qPrintable(a.keys().join(u','))
                                                 << ", expected " << qPrintable(e.keys().join(u','));
        for (auto it = e.cbegin(); it != e.cend(); ++it) {
            auto r = sameValue(a.value(it.key()), it.value(), at + it.key() + u'/');
            if (!r)
                return r;
        }
        return ::testing::AssertionSuccess();
    }
    case QMetaType::QVariantList: {
        const QVariantList a = actual.toList();
        const QVariantList e = expected.toList();
        if (a.size() != e.size())
            return ::testing::AssertionFailure()
                << qPrintable(at) << ": " << a.size() << " items, expected " << e.size();
        for (qsizetype k = 0; k < e.size(); ++k) {
            auto r = sameValue(a[k], e[k], at + QString::number(k) + u'/');
            if (!r)
                return r;
        }
        return ::testing::AssertionSuccess();
    }
    case QMetaType::QDateTime:
        // QDateTime compares instants, so two dates in different zones pass when they mean the
        // same moment.
        if (actual.toDateTime() != expected.toDateTime())
            return ::testing::AssertionFailure()
                << qPrintable(at) << ": " << qPrintable(actual.toDateTime().toString(Qt::ISODateWithMs))
                << ", expected " << qPrintable(expected.toDateTime().toString(Qt::ISODateWithMs));
        return ::testing::AssertionSuccess();
    case QMetaType::Double: {
        // NaN equals NaN here, and -0 differs from 0.
        const double a = actual.toDouble();
        const double e = expected.toDouble();
        // NaN == NaN is false, hence the separate branch. For 0.0 against -0.0, a == e holds but
        // the sign bits differ, so same is false.
        const bool same = std::isnan(a) ? std::isnan(e) : a == e && std::signbit(a) == std::signbit(e);
        if (!same)
            return ::testing::AssertionFailure() << qPrintable(at) << ": " << a << ", expected " << e;
        return ::testing::AssertionSuccess();
    }
    default:
        if (actual != expected)
            return ::testing::AssertionFailure() << qPrintable(at) << ": " << qPrintable(actual.toString())
                                                 << ", expected " << qPrintable(expected.toString());
        return ::testing::AssertionSuccess();
    }
}

} // namespace qova::test
