#pragma once

#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

/// Reading the values of object dictionaries as the stored numbers are meant: a number of any
/// width, a boolean where a number is expected (stored booleans are numbers on the other side)
/// and, for IDs, the decimal text an older file may hold. A value of another kind reads as the
/// neutral value; nothing here fails.
namespace QVEValues {

/// An object ID: a whole number from 0 to 2^32 - 1, or its decimal text; nothing otherwise.
std::optional<quint32> idValue(const QVariant &value);
/// idValue(value), 0 when it is none.
quint32 idOr0(const QVariant &value);
/// The decimal text of an ID-like value, as the importer's maps key them; empty when none.
QString idText(const QVariant &value);
qint64 intValue(const QVariant &value);
double doubleValue(const QVariant &value);
bool boolValue(const QVariant &value);
QString stringValue(const QVariant &value);
QVariantMap mapValue(const QVariant &value);
QVariantList listValue(const QVariant &value);
/// The data with, under the key, the list of what make gives for each object (a reference or an
/// item naming it; objects that are not dictionaries count as empty ones).
QVariantMap withList(
    QVariantMap data, const QString &key, const QVariantList &objects, QVariantMap (*make)(const QVariantMap &));
/// An ID as stored: an unsigned 32-bit number.
inline QVariant idVariant(quint32 id)
{
    return QVariant::fromValue(id);
}
/// Two property-list values equal as the files mean them: numbers by value whatever their
/// width (a boolean is not a number here), containers element by element.
bool plistEqual(const QVariant &a, const QVariant &b);
/// The editor frame as stored ("{{x, y}, {w, h}}").
QString rectString(const QRectF &rect);
QRectF rectFromValue(const QVariant &value);

} // namespace QVEValues
