/*
 * Builds the failure line from the port's two names and the reason, which PortOpenErrorText takes
 * from the system or words itself.
 */
#include "link/port_open_text.h"

#include <cstring>

#include "log/printable_text.h"

std::string PortOpenErrorText(const PortOpenError& error) {
    switch (error.kind) {
        case PortOpenError::Kind::None:
            break;
        case PortOpenError::Kind::System:
            return std::strerror(error.systemError);
        case PortOpenError::Kind::NotASerialDevice:
            return "Not a serial device";
    }
    return "";
}

std::string CannotOpenText(std::string_view portName, std::string_view device,
                           const PortOpenError& error) {
    std::string text = "Cannot open " + PrintableText(portName);
    // The raw names are compared, before they are made printable: COM2 on /dev/ttyS1 shows both,
    // while a device path given as the name appears once.
    if (portName != device) text += " (" + PrintableText(device) + ")";
    return text + ": " + PortOpenErrorText(error) + "\n";
}

std::string CannotOpenText(const SerialPort& port) {
    return CannotOpenText(port.Name(), port.Device(), port.OpenError());
}
