#include "link/controller_link.h"

#include <string>

#include "link/exchange.h"

void ControllerLink::Reset() {
    port.Forget();
    PrimeReplyBuffer(*this);
    readTimeout = DefaultReadTimeout;
    reporter = nullptr;
    waitHook = nullptr;
    commandScope = {};
}

void OpenPort(ControllerLink& link, std::string_view portName) {
    // A copy: the name may be the port's own, which opening replaces.
    const std::string name(portName);
    link.port.Open(DeviceForPortName(name), name);
}

void ClosePort(ControllerLink& link) {
    link.port.Close();
}
