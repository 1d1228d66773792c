/*
 * Opens the port and, if it stays closed, logs its name and the reason.
 */
#include "dialogs/port_report.h"

#include "app/activity_log.h"
#include "link/port_open_text.h"
#include "settings/settings.h"

void OpenPortAndReport(HWND client) {
    OpenPort();
    if (!PortHandle.IsOpen()) AppendLog(client, CannotOpenText(BaseComm, PortHandle));
}
