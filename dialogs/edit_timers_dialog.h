// The Edit Timers dialog (template 5300): browse, change and empty TimerTable entries.
#pragma once

#include "platform/pm_types.h"

MRESULT EditTimersDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
