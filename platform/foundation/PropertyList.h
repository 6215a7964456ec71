#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qova {

/// Property lists as Qt values.
///
/// Types: dictionary <-> QVariantMap, array <-> QVariantList, string <-> QString,
/// boolean <-> bool (never 0/1), integer <-> qint64 (read; values above INT64_MAX read as
/// quint64; written from any Qt integer type, signed or unsigned), real <-> double,
/// data <-> QByteArray, date <-> QDateTime (UTC).
///
/// Integers: a negative number is stored as a signed integer and reads back negative; only a
/// number written as unsigned and too large for qint64 (an XML integer above INT64_MAX, a
/// 16-byte binary integer) reads as quint64. Dates keep whole seconds in XML and milliseconds
/// in binary form; a date must lie within about 68 years of 2001 (the range the library
/// stores). On writing, QVariantHash is accepted as a dictionary and QStringList as an array.
///
/// XML is read and written by our own code straight between the text and the Qt values, in the
/// usual layout (XML declaration, Apple's document type, tab indentation), so any property-list
/// reader takes it. Reals are written as the shortest text that reads back to the same double
/// (-0 included, infinities and NaN as "+infinity", "-infinity", "nan"). What is written is
/// well-formed XML 1.0: a carriage return is written as a character reference, and the
/// characters XML 1.0 cannot hold (see XmlCharacters.h) as U+FFFD. Reading still takes
/// references to control characters, which files of earlier versions hold.
///
/// Reading detects XML and binary form. Nothing here throws or aborts on bad input: every
/// failure is a false/invalid result and, when asked for, an error text "<file>: <reason>"
/// (or just the reason for bytes). Containers nested deeper than kMaxDepth levels are
/// refused on reading and on writing.
class PropertyList
{
public:
    enum class Format { Xml, Binary };

    static constexpr int kMaxDepth = 512;

    /// Parses bytes in either form. Invalid QVariant on failure.
    static QVariant fromData(const QByteArray &bytes, QString *error = nullptr);
    /// Reads a file in either form. Invalid QVariant on failure (missing, unreadable, damaged).
    /// Only a regular file is read: a folder, a FIFO or a device "cannot be read", without
    /// waiting for a writer.
    static QVariant readFile(const QString &path, QString *error = nullptr);
    /// Reads a file whose top level must be a dictionary; ok is false (and the map empty)
    /// on any failure, including a top level of another type.
    static QVariantMap readDictionaryFile(const QString &path, bool *ok = nullptr, QString *error = nullptr);

    /// Serialises a value. Empty array (and an error) for a value that has no property-list form.
    static QByteArray toData(const QVariant &value, Format format = Format::Xml, QString *error = nullptr);
    /// Writes a file atomically (temporary file in the same folder, flushed, renamed into place):
    /// on any failure the old file, if there was one, is still there and whole.
    static bool writeFile(
        const QString &path, const QVariant &value, QString *error = nullptr, Format format = Format::Xml);
    /// writeFile in XML for a file saved again and again with few changes: the text is made in
    /// a buffer sized from the file already there, and a file that already holds exactly that
    /// text is left as it is (unchanged, when given, says so). Either way, on true the file holds
    /// the value.
    static bool writeFileIfChanged(
        const QString &path, const QVariant &value, QString *error = nullptr, bool *unchanged = nullptr);
    /// Removes from the folder the temporary files that writes of the named files (file names
    /// in that folder) left behind when the writing process died: ".<name>.<random>.tmp",
    /// regular files of this user only. A file a live writer is still writing is left alone.
    /// Returns how many were removed.
    static int removeStaleTemporaryFiles(const QString &folder, const QStringList &fileNames);
};

} // namespace qova
