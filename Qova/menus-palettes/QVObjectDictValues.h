#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

/// Readers of the values of a menu or palette dictionary. A missing key reads as the empty
/// value; a value of another type is logged (with where it was read) and read as empty too, so
/// that a damaged object file leaves one value out and never stops the reading.
namespace QVObjectDictValues {

bool boolValue(const QVariantMap &map, const char *key, const QString &where, const QLoggingCategory &category);
int intValue(const QVariantMap &map, const char *key, const QString &where, const QLoggingCategory &category);
quint32 idValue(const QVariantMap &map, const char *key, const QString &where, const QLoggingCategory &category);
QString stringValue(const QVariantMap &map, const char *key, const QString &where, const QLoggingCategory &category);
QByteArray dataValue(const QVariantMap &map, const char *key, const QString &where, const QLoggingCategory &category);
QVariantList listValue(const QVariantMap &map, const char *key, const QString &where, const QLoggingCategory &category);
QVariantMap mapValue(const QVariant &value, const char *what, const QString &where, const QLoggingCategory &category);

/// The IDs of the active references of a reference array ("cutlauncheractive" / "cutlauncherID"
/// or "cutcontextactive" / "cutcontextID"), in order.
QList<quint32> activeReferenceIDs(const QVariantMap &map, const char *arrayKey, const char *activeKey,
    const char *idKey, const QString &where, const QLoggingCategory &category);

} // namespace QVObjectDictValues
