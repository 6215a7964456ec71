#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

/// Date formats of the clipboard and typing actions: "%" and a letter stand for a part of the
/// date, as strftime's do; every other character is copied, and so is a "%" before a letter
/// that stands for nothing.
///
///   %% a "%"                       %a %A  weekday name, short and long
///   %b %B  month name, short, long %c     the locale's date and time ("%X %x")
///   %d day of month, 01-31         %e     day of month without a leading zero
///   %F milliseconds, 000-999       %H %I  hour, 00-23 and 01-12
///   %j day of the year, 001-366    %m     month, 01-12
///   %M minute, 00-59               %p     the locale's AM or PM
///   %S second, 00-59               %w     weekday, 0 (Sunday) to 6
///   %x the locale's date           %X     the locale's time
///   %y year without century, 00-99 %Y     year with century
///   %Z time zone abbreviation      %z     time zone offset, "+HHMM"
///
/// Names come from the locale given (the user's by default).
namespace QVDateFormat {

/// The format of a new date action.
inline QString defaultFormat()
{
    return QStringLiteral("%Y-%m-%d");
}

QString stringForDateFormat(const QString &format, const QDateTime &when, const QLocale &locale = QLocale());
/// The current date and time in the format.
QString stringForDateFormat(const QString &format);

} // namespace QVDateFormat
