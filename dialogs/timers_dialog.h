// Actions > Events: the Timers dialog (template 3200), programs or clears one
// timer event in the controller.
#pragma once

#include "platform/pm_types.h"

MRESULT TimersDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
