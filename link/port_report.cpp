#include "link/port_report.h"

#include "link/link_reporter.h"
#include "link/port_open_text.h"
#include "settings/settings.h"

void OpenPortAndReport() {
    OpenPort();
    if (!PortHandle.IsOpen())
        ReportText(CannotOpenText(BaseComm, PortHandle), ReportKind::PortNotOpened);
}
