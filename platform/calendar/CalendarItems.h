#pragma once

#include <QByteArray>
#include <QString>

namespace qova {

/// What one iCalendar file holds, reduced to what tells a change: a digest of its events
/// (VEVENT) and one of its tasks (VTODO), each empty when the file has none.
struct CalendarItemDigest
{
    QByteArray events;
    QByteArray tasks;
    friend bool operator==(const CalendarItemDigest &, const CalendarItemDigest &) = default;

    /// Parses iCalendar text (a VCALENDAR or a bare component). Text that does not parse gives
    /// empty digests and the reason in error.
    static CalendarItemDigest fromICalendar(const QByteArray &text, QString *error = nullptr);
};

} // namespace qova
