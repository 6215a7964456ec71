/*
 * Reduces iCalendar text to two SHA-1 digests, so that two readings of a file can be compared
 * without keeping its items. fromICalendar() parses the text into a libical tree and passes its
 * components to addComponent(), which feeds the event or the task hash. What is neither, such as
 * time zones and calendar properties, leaves both digests unchanged, while reordering the events
 * changes theirs.
 */
#include "CalendarItems.h"

#include <QCryptographicHash>

#include <libical/ical.h>

#include <cstdlib>

namespace qova {

namespace {

void addComponent(
    icalcomponent *component, QCryptographicHash &events, QCryptographicHash &tasks, bool &hasEvents, bool &hasTasks)
{
    const icalcomponent_kind kind = icalcomponent_isa(component);
    if (kind != ICAL_VEVENT_COMPONENT && kind != ICAL_VTODO_COMPONENT)
        return;
    // The _r form hands over its own buffer, which the free() below gives back.
    char *text = icalcomponent_as_ical_string_r(component);
    if (!text)
        return;
    if (kind == ICAL_VEVENT_COMPONENT) {
        events.addData(QByteArrayView(text));
        hasEvents = true;
    } else {
        tasks.addData(QByteArrayView(text));
        hasTasks = true;
    }
    std::free(text);
}

} // namespace

CalendarItemDigest CalendarItemDigest::fromICalendar(const QByteArray &text, QString *error)
{
    // A damaged file must be an answer, never the end of the program.
    icalerror_set_errors_are_fatal(0);
    CalendarItemDigest digest;
    icalcomponent *root = icalparser_parse_string(text.constData());
    if (!root) {
        if (error)
            *error = QStringLiteral("not iCalendar text");
        return digest;
    }
    QCryptographicHash events(QCryptographicHash::Sha1), tasks(QCryptographicHash::Sha1);
    // SHA-1 of no data is still 20 bytes, so these flags keep the digest empty for a kind the file
    // lacks.
    bool hasEvents = false, hasTasks = false;
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT || icalcomponent_isa(root) == ICAL_XROOT_COMPONENT) {
        for (icalcomponent *inner = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT); inner;
             inner = icalcomponent_get_next_component(root, ICAL_ANY_COMPONENT)) {
            // Text with several top-level components comes back from libical under an XROOT, so a
            // VCALENDAR may lie one level down.
            if (icalcomponent_isa(inner) == ICAL_VCALENDAR_COMPONENT) {
                for (icalcomponent *item = icalcomponent_get_first_component(inner, ICAL_ANY_COMPONENT); item;
                     item = icalcomponent_get_next_component(inner, ICAL_ANY_COMPONENT))
                    addComponent(item, events, tasks, hasEvents, hasTasks);
            } else {
                addComponent(inner, events, tasks, hasEvents, hasTasks);
            }
        }
    } else {
        addComponent(root, events, tasks, hasEvents, hasTasks);
    }
    icalcomponent_free(root);
    if (hasEvents)
        digest.events = events.result();
    if (hasTasks)
        digest.tasks = tasks.result();
    return digest;
}

} // namespace qova
