/*
 * Declares the two logging categories for files that log to them.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcEditorApp)
Q_DECLARE_LOGGING_CATEGORY(lcEditorLink)
