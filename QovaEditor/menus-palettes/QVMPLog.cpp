/*
 * Defines the logging category shared by the menus and palettes code.
 */
#include "QVMPLog.h"

Q_LOGGING_CATEGORY(lcMenusPalettes, "qova.editor.menuspalettes")
