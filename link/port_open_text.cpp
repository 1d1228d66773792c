#include "link/port_open_text.h"

#include "log/printable_text.h"

std::string CannotOpenText(std::string_view portName, std::string_view device,
                           std::string_view reason) {
    std::string text = "Cannot open " + PrintableText(portName);
    if (portName != device) text += " (" + PrintableText(device) + ")";
    return text + ": " + std::string(reason) + "\n";
}

std::string CannotOpenText(const SerialPort& port) {
    return CannotOpenText(port.Name(), port.Device(), port.Error());
}
