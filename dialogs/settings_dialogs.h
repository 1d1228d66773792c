// Choosing the base house code (template 2100) and the serial port (template 2200),
// with the main window's steps around each dialog.
#pragma once

#include "platform/pm_types.h"

MRESULT BaseHouseDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT CommPortDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// Settings > Set Base House Code: the dialog, then, when the controller took the
// letter, the report and the profile write.
void SetBaseHouseCode(HWND client);
// Settings > Set Communication port: close the port, the dialog, report, store, reopen.
void SetCommPort(HWND client);
