#include "dialogs/port_report.h"

#include "app/activity_log.h"
#include "link/serial_port.h"
#include "settings/settings.h"

void OpenPortAndReport(HWND client) {
    OpenPort();
    if (PortHandle.IsOpen()) return;
    // A setting that is already a device path is named once.
    if (BaseComm == PortHandle.Device()) {
        AppendLog(client,
                  FormatText("Cannot open %s: %s\n", BaseComm.c_str(), PortHandle.Error().c_str()));
    } else {
        AppendLog(client, FormatText("Cannot open %s (%s): %s\n", BaseComm.c_str(),
                                     PortHandle.Device().c_str(), PortHandle.Error().c_str()));
    }
}
