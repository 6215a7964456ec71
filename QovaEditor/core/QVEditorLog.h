/*
 * Declares the editor's logging categories for sources that write to them.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcEditorStores)
Q_DECLARE_LOGGING_CATEGORY(lcEditorModels)
Q_DECLARE_LOGGING_CATEGORY(lcEditorFiles)
Q_DECLARE_LOGGING_CATEGORY(lcEditorImport)
