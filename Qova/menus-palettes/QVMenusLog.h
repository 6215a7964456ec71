/*
 * Declares the log categories so that several source files can share them.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcQVMenus)
Q_DECLARE_LOGGING_CATEGORY(lcQVStatusItems)
Q_DECLARE_LOGGING_CATEGORY(lcQVPalettes)
