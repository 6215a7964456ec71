/*
 * Defines the editor's logging categories, whose names Qt's filter rules can match.
 */
#include "QVEditorLog.h"

Q_LOGGING_CATEGORY(lcEditorStores, "qova.editor.stores")
Q_LOGGING_CATEGORY(lcEditorModels, "qova.editor.models")
Q_LOGGING_CATEGORY(lcEditorFiles, "qova.editor.files")
Q_LOGGING_CATEGORY(lcEditorImport, "qova.editor.import")
