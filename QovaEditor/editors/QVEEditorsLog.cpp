/*
 * Defines the logging category for the editor windows' messages.
 */
#include "QVEEditorsLog.h"

Q_LOGGING_CATEGORY(lcEditorWindows, "qova.editor.windows")
