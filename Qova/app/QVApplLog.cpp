/*
 * Defines the logging categories under which Qt filter rules address each area.
 */
#include "QVApplLog.h"

Q_LOGGING_CATEGORY(lcQVAppl, "qova.engine.appl")
Q_LOGGING_CATEGORY(lcQVEditorLink, "qova.engine.editorlink")
Q_LOGGING_CATEGORY(lcQVUtility, "qova.engine.utility")
Q_LOGGING_CATEGORY(lcQVUpdate, "qova.engine.update")
