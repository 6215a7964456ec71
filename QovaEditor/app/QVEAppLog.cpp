/*
 * Defines the editor application's two logging categories, for general and link messages.
 */
#include "QVEAppLog.h"

Q_LOGGING_CATEGORY(lcEditorApp, "qova.editor.app")
Q_LOGGING_CATEGORY(lcEditorLink, "qova.editor.link")
