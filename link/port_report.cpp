#include "link/port_report.h"

#include "link/link_reporter.h"
#include "link/port_open_text.h"
#include "link/serial_port.h"

void OpenPortAndReport(std::string_view portName) {
    OpenPort(portName);
    if (!PortHandle.IsOpen()) ReportText(CannotOpenText(PortHandle), ReportKind::PortNotOpened);
}
