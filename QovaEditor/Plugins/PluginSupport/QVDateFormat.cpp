/*
 * Expands a date format in one pass from left to right. At each "%", stringForDateFormat() hands
 * the next character to element(), and the text that comes back replaces both characters. That
 * text is not scanned again, so a "%" it brings in starts no new element. The shorter overload
 * supplies the current time and the default locale. Nothing is kept between calls.
 */
#include "QVDateFormat.h"

namespace QVDateFormat {

namespace {

// The width is a minimum, not a limit: at width 2, 7 gives "07" and 123 stays "123".
QString padded(qint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString offsetText(const QDateTime &when)
{
    // The sign is taken from the whole offset and the digits from its absolute value: -12600
    // seconds make 210 minutes, so "-0330".
    const int offset = when.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return (offset < 0 ? QStringLiteral("-") : QStringLiteral("+")) + padded(minutes / 60, 2) + padded(minutes % 60, 2);
}

// The text of one letter; a null string when the letter stands for nothing.
QString element(QChar letter, const QDateTime &when, const QLocale &locale)
{
    const QDate date = when.date();
    const QTime time = when.time();
    switch (letter.unicode()) {
    case '%':
        return QStringLiteral("%");
    case 'a':
        return locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
    case 'A':
        return locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
    case 'b':
        return locale.monthName(date.month(), QLocale::ShortFormat);
    case 'B':
        return locale.monthName(date.month(), QLocale::LongFormat);
    case 'c':
        return element(u'X', when, locale) + u' ' + element(u'x', when, locale);
    case 'd':
        return padded(date.day(), 2);
    case 'e':
        return QString::number(date.day());
    case 'F':
        return padded(time.msec(), 3);
    case 'H':
        return padded(time.hour(), 2);
    case 'I':
        // Midnight and noon both leave 0 and are written as 12; 13 becomes "01".
        return padded(time.hour() % 12 == 0 ? 12 : time.hour() % 12, 2);
    case 'j':
        return padded(date.dayOfYear(), 3);
    case 'm':
        return padded(date.month(), 2);
    case 'M':
        return padded(time.minute(), 2);
    case 'p':
        return time.hour() < 12 ? locale.amText() : locale.pmText();
    case 'S':
        return padded(time.second(), 2);
    case 'w':
        // Qt counts Monday as 1 and Sunday as 7, so the remainder turns Sunday into 0 and keeps
        // the other days.
        return QString::number(date.dayOfWeek() % 7);
    case 'x':
        return locale.toString(date, QLocale::ShortFormat);
    case 'X':
        return locale.toString(time, QLocale::ShortFormat);
    case 'y':
        return padded(date.year() % 100, 2);
    case 'Y':
        return QString::number(date.year());
    case 'Z':
        return when.timeZoneAbbreviation();
    case 'z':
        return offsetText(when);
    default:
        return {};
    }
}

} // namespace

QString stringForDateFormat(const QString &format, const QDateTime &when, const QLocale &locale)
{
    QString text;
    text.reserve(format.size() * 2);
    for (qsizetype i = 0; i < format.size(); ++i) {
        // A "%" at the very end is copied here, which also keeps the at(i + 1) below within the
        // string.
        if (format.at(i) != u'%' || i + 1 == format.size()) {
            text += format.at(i);
            continue;
        }
        const QString part = element(format.at(i + 1), when, locale);
        // Only the "%" is copied; the next turn copies the letter as a plain character, so "%Q"
        // stays "%Q".
        if (part.isNull()) {
            text += format.at(i);
            continue;
        }
        text += part;
        // Steps over the letter as well; otherwise the second "%" of "%%d" would start a day
        // element.
        ++i;
    }
    return text;
}

QString stringForDateFormat(const QString &format)
{
    return stringForDateFormat(format, QDateTime::currentDateTime(), QLocale());
}

} // namespace QVDateFormat
