/*
 * Defines the logging category that the device code writes its messages to.
 */
#include "device/platform_log.h"

Q_LOGGING_CATEGORY(lcDevice, "vorlu.device")
