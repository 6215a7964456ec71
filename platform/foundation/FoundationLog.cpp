/*
 * Defines the logging category that Folders and HeapStart write to.
 */
#include "FoundationLog.h"

Q_LOGGING_CATEGORY(lcFoundation, "qova.foundation")
