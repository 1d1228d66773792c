// Timers > Edit: the Edit Timers dialog (template 5300), browses, changes and
// empties the entries of the table it is given (a TimersInHand,
// dialogs/timers_in_hand.h, as its create parameter), and marks it unsaved.
#pragma once

#include "platform/pm_types.h"

MRESULT EditTimersDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
