// Actions > Events: the Timers dialog (template 3200), programs or clears one
// timer event in the controller, and the same entry of the table it is given
// (a TimersInHand, dialogs/timers_in_hand.h, as its create parameter).
#pragma once

#include "platform/pm_types.h"

MRESULT TimersDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
