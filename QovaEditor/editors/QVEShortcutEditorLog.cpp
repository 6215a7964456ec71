/*
 * Defines the logging category that names the shortcut editor's messages.
 */
#include "QVEShortcutEditorLog.h"

Q_LOGGING_CATEGORY(lcShortcutEditor, "qova.editor.shortcut")
