/*
 * Defines the logging category under which the launcher editors' messages can be filtered.
 */
#include "LauncherEditorLog.h"

Q_LOGGING_CATEGORY(lcLauncherEditor, "qova.editor.launchers")
