// Timers > Edit: the Edit Timers dialog (template 5300), browses, changes and
// empties TimerTable entries.
#pragma once

#include "platform/pm_types.h"

MRESULT EditTimersDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
