/*
 * Converts between a count of seconds and the parts a person reads: days, hours, minutes and
 * seconds, or a time of day as text. split() and join() undo each other as long as the days fit
 * the limit. The functions keep no state and turn unusable input into a bound or 0 instead of
 * reporting an error.
 */
#include "SystemWake.h"

#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcSystemWake, "qova.plugins.system")

namespace SystemWake {

Fields split(quint64 seconds, quint64 maxDays)
{
    Fields fields;
    fields.days = seconds / kSecondsPerDay;
    if (fields.days > maxDays) {
        qCWarning(lcSystemWake).noquote() << "SystemShortcut setWakeDelaySeconds:" << seconds
                                          << "seconds are more than the fields hold; showing" << maxDays << "days";
        return {maxDays, 23, 59, 59};
    }
    const quint64 rest = seconds % kSecondsPerDay;
    fields.hours = int(rest / 3600);
    // For 93784 seconds the rest after 1 day is 7384: 2 hours, then 184 / 60 = 3 minutes and 4
    // seconds.
    fields.minutes = int(rest % 3600 / 60);
    fields.seconds = int(rest % 60);
    return fields;
}

quint64 join(qint64 days, qint64 hours, qint64 minutes, qint64 seconds)
{
    const auto field = [](qint64 value) {
        // A direct cast would turn -1 into the largest 64-bit number.
        return value < 0 ? quint64(0) : quint64(value);
    };
    return field(days) * kSecondsPerDay + field(hours) * 3600 + field(minutes) * 60 + field(seconds);
}

QString timeOfDayText(const Fields &fields)
{
    return QStringLiteral("%1:%2:%3").arg(fields.hours).arg(fields.minutes).arg(fields.seconds);
}

quint64 secondsOfTimeText(const QString &text)
{
    // At most two digits per part, so toInt() cannot overflow; the ranges are checked afterwards.
    static const QRegularExpression time(QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2}):(\\d{1,2})\\s*$"));
    const QRegularExpressionMatch match = time.match(text);
    if (!match.hasMatch())
        return 0;
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    const int seconds = match.captured(3).toInt();
    if (hours > 23 || minutes > 59 || seconds > 59)
        return 0;
    return quint64(hours) * 3600 + quint64(minutes) * 60 + quint64(seconds);
}

} // namespace SystemWake
