#pragma once

// What the property-list readers and writers share inside this library; not part of its interface.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

#include <limits>

namespace qova::plistdetail {

// Seconds between the Unix epoch and the property-list epoch (2001-01-01T00:00:00Z).
constexpr qint64 kPlistEpochOffset = 978307200;

// A date as whole seconds since 2001, rounded down, and the milliseconds past them: the same
// split for both forms, so that a date before 2001 keeps its second. False, with the reason, for
// an invalid date or one outside what the forms hold (32-bit seconds either side of 2001).
inline bool splitDate(const QDateTime &date, qint64 *seconds, qint64 *milliseconds, QString *problem)
{
    if (!date.isValid()) {
        *problem = QStringLiteral("invalid date");
        return false;
    }
    const qint64 ms = date.toMSecsSinceEpoch() - kPlistEpochOffset * 1000;
    *seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    *milliseconds = ms - *seconds * 1000;
    if (*seconds < std::numeric_limits<qint32>::min() || *seconds > std::numeric_limits<qint32>::max()) {
        *problem = QStringLiteral("date out of range: %1").arg(date.toString(Qt::ISODate));
        return false;
    }
    return true;
}

// The texts of one reading, each made once. Object files repeat the same few dozen keys, class
// names and frames thousands of times: all of them share one copy, which saves memory for as
// long as the values are kept and an allocation and a decoding for each repeat.
class SharedTexts
{
public:
    QString text(const char *utf8, qsizetype length)
    {
        if (length > kLongest)
            return QString::fromUtf8(utf8, length);
        const auto found = m_texts.constFind(QByteArray::fromRawData(utf8, length));
        if (found != m_texts.cend())
            return *found;
        QString made = QString::fromUtf8(utf8, length);
        // Names are mostly unique: past this many texts, new ones are not remembered.
        if (m_texts.size() < kMostTexts)
            m_texts.insert(QByteArray(utf8, length), made);
        return made;
    }

private:
    static constexpr qsizetype kLongest = 64;
    static constexpr qsizetype kMostTexts = 4096;
    QHash<QByteArray, QString> m_texts;
};

/// Reads an XML property list straight into Qt values. Invalid QVariant and an error text on
/// failure. The bytes must hold no NUL byte (the caller refuses those).
QVariant readXml(const QByteArray &bytes, QString *error);

/// Writes a value as an XML property list. Empty array and an error text for a value that has no
/// property-list form (see PropertyList).
// sizeHint: the bytes expected (the size of the file written over), so that the buffer is not
// grown piece by piece.
QByteArray writeXml(const QVariant &value, QString *error, qsizetype sizeHint = 0);

/// The same text read by libplist, for tests that compare the two readers: only for input that
/// readXml() accepted, whose nesting is known to be bounded.
QVariant readXmlWithLibrary(const QByteArray &bytes, QString *error);

} // namespace qova::plistdetail
