/*
 * Defines the log categories, whose names Qt's logging rules can filter by.
 */
#include "QVMenusLog.h"

Q_LOGGING_CATEGORY(lcQVMenus, "qova.engine.menus")
Q_LOGGING_CATEGORY(lcQVStatusItems, "qova.engine.statusitems")
Q_LOGGING_CATEGORY(lcQVPalettes, "qova.engine.palettes")
