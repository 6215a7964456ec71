/*
 * Defines the log category that input code such as KeyText uses.
 */
#include "InputLog.h"

Q_LOGGING_CATEGORY(lcInput, "qova.input")
