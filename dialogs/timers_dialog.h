// The Timers dialog (template 3200): program or clear one timer event in the controller.
#pragma once

#include "platform/pm_types.h"

MRESULT TimersDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
