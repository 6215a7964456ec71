#pragma once

#include <QString>
#include <QtGlobal>

/// The wake-up time of a sleep action, between its stored seconds and the fields that show it.
///
/// A delay is days, hours, minutes and seconds; a day-and-time wake-up is a day number and a
/// time of day. The stored value is unsigned 64-bit and may hold anything an older file had,
/// so it is split by division (any value at once) and what the day field cannot hold is shown
/// as the most it holds.
namespace SystemWake {

constexpr quint64 kSecondsPerDay = 86400;

struct Fields
{
    quint64 days = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    bool operator==(const Fields &) const = default;
};

/// Splits seconds into days, hours, minutes and seconds. When the days are more than maxDays,
/// the fields show maxDays and 23:59:59 (the largest value they hold), and a line is logged.
Fields split(quint64 seconds, quint64 maxDays);
/// The seconds the fields stand for; a negative field counts as 0 (never a huge delay).
quint64 join(qint64 days, qint64 hours, qint64 minutes, qint64 seconds);

/// The time of day as shown in the time field: "%d:%d:%d", no leading zeros ("7:5:0").
QString timeOfDayText(const Fields &fields);
/// A time field's text read as "%H:%M:%S" (hours 0-23, minutes and seconds 0-59, one or two
/// digits each): seconds since midnight; any other text counts as midnight.
quint64 secondsOfTimeText(const QString &text);

} // namespace SystemWake
