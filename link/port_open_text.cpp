#include "link/port_open_text.h"

std::string CannotOpenText(std::string_view portName, const SerialPort& port) {
    std::string text = "Cannot open " + std::string(portName);
    if (portName != port.Device()) text += " (" + port.Device() + ")";
    return text + ": " + port.Error() + "\n";
}
