// Opening the serial port with a word in the activity log when it fails, so
// that a missing device or a missing permission does not go unnoticed.
#pragma once

#include <string_view>

#include "link/controller_link.h"

// OpenPort, then, if the port could not be opened, one line through the link
// reporter naming the port and the reason:
// "Cannot open COM1 (/dev/ttyS0): Permission denied\n".
void OpenPortAndReport(ControllerLink& link, std::string_view portName);
