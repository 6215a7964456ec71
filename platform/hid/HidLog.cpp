/*
 * Defines the logging category that the HID code writes to.
 */
#include "HidLog.h"

Q_LOGGING_CATEGORY(lcHid, "qova.hid")
