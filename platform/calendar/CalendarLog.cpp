/*
 * Defines the logging category that the calendar watcher writes to.
 */
#include "CalendarLog.h"

Q_LOGGING_CATEGORY(lcCalendar, "qova.calendar")
