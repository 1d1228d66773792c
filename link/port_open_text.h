// The line that says why the port cannot be opened, the same in every program.
#pragma once

#include <string>
#include <string_view>

#include "link/serial_port.h"

// The reason as it is shown: "Permission denied", "Not a serial device";
// empty for no failure.
std::string PortOpenErrorText(const PortOpenError& error);

// "Cannot open COM1 (/dev/ttyS0): Permission denied\n": the port's name, its
// device when the name is not already the device path, and the reason. Both
// names are shown printable, as a person may have typed anything into them.
std::string CannotOpenText(std::string_view portName, std::string_view device,
                           const PortOpenError& error);
// The same after a failed Open of `port`, by the name it was opened by.
std::string CannotOpenText(const SerialPort& port);
