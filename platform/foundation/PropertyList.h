#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace qova {

/// Property lists as Qt values.
///
/// Types: dictionary <-> QVariantMap, array <-> QVariantList, string <-> QString,
/// boolean <-> bool (never 0/1), integer <-> qint64 (read; values above INT64_MAX read as
/// quint64; written from any Qt integer type, signed or unsigned), real <-> double,
/// data <-> QByteArray, date <-> QDateTime (UTC).
///
/// Reading detects XML and binary form. Nothing here throws or aborts on bad input: every
/// failure is a false/invalid result and, when asked for, an error text "<file>: <reason>"
/// (or just the reason for bytes).
class PropertyList
{
public:
    enum class Format { Xml, Binary };

    /// Parses bytes in either form. Invalid QVariant on failure.
    static QVariant fromData(const QByteArray &bytes, QString *error = nullptr);
    /// Reads a file in either form. Invalid QVariant on failure (missing, unreadable, damaged).
    static QVariant readFile(const QString &path, QString *error = nullptr);
    /// Reads a file whose top level must be a dictionary; ok is false (and the map empty)
    /// on any failure, including a top level of another type.
    static QVariantMap readDictionaryFile(const QString &path, bool *ok = nullptr, QString *error = nullptr);

    /// Serialises a value. Empty array (and an error) for a value that has no property-list form.
    static QByteArray toData(const QVariant &value, Format format = Format::Xml, QString *error = nullptr);
    /// Writes a file atomically (temporary file in the same folder, flushed, renamed into place):
    /// on any failure the old file, if there was one, is still there and whole.
    static bool writeFile(const QString &path, const QVariant &value, QString *error = nullptr,
                          Format format = Format::Xml);
};

} // namespace qova
