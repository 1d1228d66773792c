// The log line that says why the port cannot be opened.
#pragma once

#include <string>
#include <string_view>

#include "link/serial_port.h"

// "Cannot open COM1 (/dev/ttyS0): Permission denied\n", after a failed Open of
// `port` for the port name; a name that is already a device path is named once.
std::string CannotOpenText(std::string_view portName, const SerialPort& port);
