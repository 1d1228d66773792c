/*
 * Opens the port and then asks the port itself whether that worked; a successful open reports
 * nothing.
 */
#include "link/port_report.h"

#include "link/controller_link.h"
#include "link/link_reporter.h"
#include "link/port_open_text.h"
#include "link/serial_port.h"

void OpenPortAndReport(ControllerLink& link, std::string_view portName) {
    OpenPort(link, portName);
    if (!link.port.IsOpen()) ReportText(link, CannotOpenText(link.port), ReportKind::PortNotOpened);
}
