/*
 * Defines the logging category that the widgets' warnings go through.
 */
#include "QVEWidgetsLog.h"

Q_LOGGING_CATEGORY(lcEditorWidgets, "qova.editor.widgets")
